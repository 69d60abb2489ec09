/*
 * Reads the formats a pin offers. CountCapabilities asks for the count and entry size, and
 * ForEachVideoCapability takes that answer and hands each readable entry to the visitor with its
 * VIDEOINFOHEADER, found by VideoInfoOf.
 */
#include "video_capabilities.h"

#include <dshow.h>

#include "com_holders.h"

VIDEOINFOHEADER *VideoInfoOf(const AM_MEDIA_TYPE &type)
{
    if (!IsEqualGUID(type.formattype, FORMAT_VideoInfo) || type.pbFormat == nullptr ||
        type.cbFormat < sizeof(VIDEOINFOHEADER))
        return nullptr;
    return reinterpret_cast<VIDEOINFOHEADER *>(type.pbFormat);
}

CapabilityCount CountCapabilities(IAMStreamConfig *config)
{
    CapabilityCount capabilities;
    capabilities.result = config->GetNumberOfCapabilities(&capabilities.count, &capabilities.size);
    if (FAILED(capabilities.result))
        capabilities.count = capabilities.size = 0;
    return capabilities;
}

bool ForEachVideoCapability(IAMStreamConfig *config, const CapabilityCount &capabilities,
                            const std::function<bool(const VideoCapability &)> &visit)
{
    // GetStreamCaps writes a whole entry into caps, so an entry size other than the structure's
    // must stop the walk before the first read. A failed count has size 0 and stops here too.
    if (capabilities.size != kStreamCapsSize)
        return false;
    for (int index = 0; index < capabilities.count; ++index) {
        // Declared inside the loop so that each entry's media type is released before the next one
        // is read.
        MediaTypePtr type;
        VIDEO_STREAM_CONFIG_CAPS caps = {};
        if (FAILED(config->GetStreamCaps(index, type.Put(), reinterpret_cast<BYTE *>(&caps))))
            continue;
        const VideoCapability capability = {index, type.Get(),
                                            type ? VideoInfoOf(*type.Get()) : nullptr};
        if (!visit(capability))
            break;
    }
    return true;
}
