/*
 * Answers the library's capture calls from values a test has set, and records the arguments so the
 * test can check them afterwards. Media types and rate lists are handed out in task memory that
 * the receiver must free; each media type also holds a reference on a tracker, so a forgotten one
 * shows up as a count above zero. Calls that only matter in relation to other objects go into a
 * list the test may share between fakes. Failures are returned before any output is written, which
 * exposes a caller that reads results without checking.
 */
#include "stream_fakes.h"

#include <dvdmedia.h>

#include <cstring>

AM_MEDIA_TYPE *NewMediaType(const FakeFormat &format, MediaTypeTracker *tracker)
{
    auto *type = static_cast<AM_MEDIA_TYPE *>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    std::memset(type, 0, sizeof(*type));
    type->majortype = MEDIATYPE_Video;
    type->subtype = format.subtype;
    type->formattype = format.formatType;
    // A VIDEOINFOHEADER2 block for other format types, so a reader that ignores the format type
    // would still find plausible bytes.
    const ULONG size = IsEqualGUID(format.formatType, FORMAT_VideoInfo) ? sizeof(VIDEOINFOHEADER)
                                                                       : sizeof(VIDEOINFOHEADER2);
    auto *block = static_cast<BYTE *>(CoTaskMemAlloc(size));
    std::memset(block, 0, size);
    // The block is filled as a VIDEOINFOHEADER whatever its size. AvgTimePerFrame has the same
    // offset in both headers, but bmiHeader does not, so the dimensions are only found by a reader
    // that takes the block for the older header.
    auto *info = reinterpret_cast<VIDEOINFOHEADER *>(block);
    info->AvgTimePerFrame = format.interval;
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = format.width;
    info->bmiHeader.biHeight = format.height;
    info->bmiHeader.biCompression = format.compression;
    type->cbFormat = size;
    type->pbFormat = block;
    type->pUnk = tracker;
    // This is the reference that DeleteMediaType gives back through pUnk; without it the tracker's
    // count would drop too far.
    tracker->AddRef();
    return type;
}

HRESULT FakeStreamConfig::SetFormat(AM_MEDIA_TYPE *type)
{
    // Reads the format block unchecked, so the caller must pass a type whose pbFormat points to a
    // full VIDEOINFOHEADER. The call is recorded before the answer is chosen, so refused attempts
    // are listed too.
    const auto *info = reinterpret_cast<const VIDEOINFOHEADER *>(type->pbFormat);
    setFormatCalls.push_back({type->subtype, info->bmiHeader.biWidth, info->bmiHeader.biHeight,
                              info->AvgTimePerFrame, info->bmiHeader.biCompression});
    const size_t n = setFormatCalls.size() - 1;
    const HRESULT answer = n < setFormatAnswers.size() ? setFormatAnswers[n] : S_OK;
    // A setting of 0 leaves the thread's last error as it was.
    if (FAILED(answer) && setFormatLastError != 0)
        SetLastError(setFormatLastError);
    return answer;
}

HRESULT FakeStreamConfig::GetFormat(AM_MEDIA_TYPE **type)
{
    // Failed calls are counted too, so the n-th scripted answer always belongs to the n-th call.
    const size_t n = getFormatCalls++;
    if (n < getFormatAnswers.size()) {
        if (SUCCEEDED(getFormatAnswers[n]))
            *type = NewMediaType(current, &tracker);
        return getFormatAnswers[n];
    }
    if (FAILED(getFormatResult))
        return getFormatResult;
    *type = NewMediaType(current, &tracker);
    return S_OK;
}

HRESULT FakeStreamConfig::GetNumberOfCapabilities(int *count, int *size)
{
    // A reportedCount of 0 or more replaces the true number. With 5 reported and 3 present,
    // GetStreamCaps refuses indices 3 and 4.
    if (FAILED(countResult))
        return countResult;
    *count = reportedCount >= 0 ? reportedCount : static_cast<int>(capabilities.size());
    *size = capsSize;
    return S_OK;
}

HRESULT FakeStreamConfig::GetStreamCaps(int index, AM_MEDIA_TYPE **type, BYTE *caps)
{
    if (index < 0 || static_cast<size_t>(index) >= capabilities.size())
        return E_INVALIDARG;
    // Clears the full structure whatever capsSize says, so the caller's buffer must hold
    // sizeof(VIDEO_STREAM_CONFIG_CAPS) bytes.
    std::memset(caps, 0, sizeof(VIDEO_STREAM_CONFIG_CAPS));
    *type = NewMediaType(capabilities[static_cast<size_t>(index)], &tracker);
    return S_OK;
}

HRESULT FakeVideoControl::SetMode(IPin *pin, LONG newMode)
{
    if (calls != nullptr)
        calls->push_back("SetMode " + std::to_string(newMode));
    modePin = pin;
    mode = newMode;
    return setModeResult;
}

HRESULT FakeVideoControl::GetFrameRateList(IPin *pin, LONG index, SIZE dimensions, LONG *count,
                                           LONGLONG **intervals)
{
    listCalls.push_back({pin, index, dimensions});
    // The sign is tested before the cast, which would turn a negative index into a huge one. An
    // empty list counts as a missing one.
    if (index < 0 || static_cast<size_t>(index) >= lists.size() ||
        lists[static_cast<size_t>(index)].empty())
        return E_FAIL;
    const auto &list = lists[static_cast<size_t>(index)];
    *count = static_cast<LONG>(list.size());
    *intervals = static_cast<LONGLONG *>(CoTaskMemAlloc(list.size() * sizeof(LONGLONG)));
    std::memcpy(*intervals, list.data(), list.size() * sizeof(LONGLONG));
    return S_OK;
}

HRESULT FakeGrabber::SetOneShot(BOOL oneShot)
{
    if (calls != nullptr)
        calls->push_back(std::string("SetOneShot ") + (oneShot ? "TRUE" : "FALSE"));
    return S_OK;
}

HRESULT FakeFilter::QueryInterface(REFIID iid, void **object)
{
    // The reference handed out is counted on the video control fake, not on this filter, so a leak
    // shows up there.
    if (object != nullptr && IsEqualIID(iid, IID_IAMVideoControl)) {
        *object = nullptr;
        return videoControl != nullptr ? videoControl->QueryInterface(iid, object)
                                       : E_NOINTERFACE;
    }
    return FakeCom::QueryInterface(iid, object);
}
