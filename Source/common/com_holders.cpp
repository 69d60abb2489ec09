/*
 * Frees what a media type record owns, then, in DeleteMediaType, the record itself, since the
 * pointers to its contents live inside it.
 */
#include "com_holders.h"

void FreeMediaTypeContents(AM_MEDIA_TYPE &type)
{
    if (type.cbFormat != 0 || type.pbFormat != nullptr) {
        CoTaskMemFree(type.pbFormat);
        type.cbFormat = 0;
        type.pbFormat = nullptr;
    }
    if (type.pUnk != nullptr) {
        type.pUnk->Release();
        // Cleared like the format block, so a second call on the same record releases nothing
        // twice.
        type.pUnk = nullptr;
    }
}

void DeleteMediaType(AM_MEDIA_TYPE *type)
{
    if (type == nullptr)
        return;
    FreeMediaTypeContents(*type);
    CoTaskMemFree(type);
}
