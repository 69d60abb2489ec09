// An ImageProperty record as a host fills one in before it selects a format.
#pragma once

#include <cstring>

#include "uvccam.h"

inline ImageProperty Record(const char *text, int32_t width, int32_t height, int32_t rate)
{
    ImageProperty record = {};
    std::strncpy(record.format, text, sizeof(record.format) - 1);
    record.width = width;
    record.height = height;
    record.frameRate = rate;
    return record;
}
