// Media types of the camera's formats, and the one owner of AM_MEDIA_TYPE inside the vcam.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <amvideo.h>
#include <dvdmedia.h>

#include <optional>
#include <vector>

#include "device_model.h"

namespace vcam {

// A pin's format: a capability and the frame interval chosen from its list.
struct FormatChoice {
    std::size_t index;
    LONGLONG interval;
    bool operator==(const FormatChoice &) const = default;
};

// Owns the contents of one AM_MEDIA_TYPE (format block and pUnk).
class MediaType {
public:
    MediaType() = default;
    explicit MediaType(const AM_MEDIA_TYPE &source); // deep copy
    MediaType(const MediaType &other) : MediaType(other.type_) {}
    MediaType &operator=(const MediaType &other);
    ~MediaType() { Clear(); }

    const AM_MEDIA_TYPE &Get() const { return type_; }
    // Hands a deep copy out: into caller memory, or as a new task-memory block (null when out of
    // memory), as GetFormat, GetStreamCaps and enumerators return them.
    HRESULT CopyTo(AM_MEDIA_TYPE *target) const;
    AM_MEDIA_TYPE *NewTaskCopy() const;

private:
    void Clear();
    AM_MEDIA_TYPE type_{};
};

// Owns a media type in task memory that another object handed us (a peer's enumerator).
class TaskMediaTypePtr {
public:
    TaskMediaTypePtr() = default;
    TaskMediaTypePtr(const TaskMediaTypePtr &) = delete;
    TaskMediaTypePtr &operator=(const TaskMediaTypePtr &) = delete;
    ~TaskMediaTypePtr() { Reset(); }
    AM_MEDIA_TYPE **Put()
    {
        Reset();
        return &type_;
    }
    AM_MEDIA_TYPE *Get() const { return type_; }
    void Reset();

private:
    AM_MEDIA_TYPE *type_ = nullptr;
};

MediaType MakeMediaType(const FormatEntry &entry, LONGLONG interval);
std::size_t SampleBytes(const FormatEntry &entry);

// The capability a complete media type asks for, with its interval (0: the capability's default),
// or nothing when the type is not one of the formats. The subtype must agree with the format
// block, as a driver matches a type against its data ranges.
std::optional<FormatChoice> MatchMediaType(const std::vector<FormatEntry> &formats,
                                           const AM_MEDIA_TYPE &type);

// Whether candidate fits the (possibly partial) type a caller proposed in Connect.
bool FitsPartialType(const AM_MEDIA_TYPE *proposed, const AM_MEDIA_TYPE &candidate);

// The VIDEO_STREAM_CONFIG_CAPS of a capability.
void FillStreamCaps(const FormatEntry &entry, VIDEO_STREAM_CONFIG_CAPS *caps);

} // namespace vcam
