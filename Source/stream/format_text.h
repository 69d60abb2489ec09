// The stream-format record as the host sees it: four-character format texts, whole frames per
// second, and the record of a capability. Pure helpers, no device.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <cstdint>
#include <optional>

#include "uvccam.h"

// One subtype the host can name.
struct SubtypeText {
    const GUID *subtype;
    const char *text;              // four letters
    const wchar_t *currentLogLine; // written when the current format has this subtype
};

// The subtype a format text names: exact, case-sensitive match of the whole NUL-terminated text
// against "MJPG", "YUY2" and "UYVY"; anything else names none.
const GUID *SubtypeForText(const char *text);

// The text of a subtype, or null for any other subtype.
const SubtypeText *TextForSubtype(const GUID &subtype);

// Writes the four letters and their NUL into the record's format field; bytes 5 to 7 keep what
// the host left there.
void WriteFormatText(ImageProperty &record, const char *text);

// Whole frames per second of a frame interval in 100 ns units: 10000000 / interval, 64-bit,
// truncated, low 32 bits kept. An interval of 0 has no rate and gives 0.
int32_t FrameRateFromInterval(LONGLONG interval);

// The frame interval for a whole rate: 10000000 / rate in 32-bit arithmetic, widened.
// A rate of 0 has no interval.
std::optional<REFERENCE_TIME> IntervalFromFrameRate(int32_t frameRate);

// Fills one record: the subtype's text (when it has one), the header's width and height, and the
// rate of the given interval.
void FillImageProperty(ImageProperty &record, const AM_MEDIA_TYPE &type,
                       const VIDEOINFOHEADER &info, LONGLONG interval);
