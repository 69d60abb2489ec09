/* The public header compiles as C99: this file is built as C into the exports test. */
#include "uvccam.h"

int UvccamHeaderRecordSizesFromC(void)
{
    return (int)(sizeof(DeviceListEntry) + sizeof(ImageProperty) + sizeof(CameraControlInfo) +
                 sizeof(FirmwareVersion));
}
