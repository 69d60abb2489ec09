/* A host developer's test against the unpacked test kit alone: a camera added with a serial is
 * listed by the system device enumerator and binds; unplugged, it is gone; added again, it has the
 * same path. Prints "testkit host: ok" and answers 0, or names what failed and answers 1. */
#define COBJMACROS
#include <windows.h>
#include <dshow.h>
#include <stdio.h>
#include <wchar.h>

#include "vcam_control.h"

/* Whether the enumerator lists a device of that path; binds its filter when it does. */
static int Listed(const wchar_t *path, int bind)
{
    ICreateDevEnum *devices = NULL;
    IEnumMoniker *monikers = NULL;
    IMoniker *moniker = NULL;
    int found = 0;
    if (FAILED(CoCreateInstance(&CLSID_SystemDeviceEnum, NULL, CLSCTX_INPROC_SERVER,
                                &IID_ICreateDevEnum, (void **)&devices)))
        return 0;
    if (ICreateDevEnum_CreateClassEnumerator(devices, &CLSID_VideoInputDeviceCategory, &monikers,
                                             0) == S_OK) {
        while (!found && IEnumMoniker_Next(monikers, 1, &moniker, NULL) == S_OK) {
            IPropertyBag *bag = NULL;
            VARIANT value;
            VariantInit(&value);
            V_VT(&value) = VT_BSTR;
            if (SUCCEEDED(IMoniker_BindToStorage(moniker, NULL, NULL, &IID_IPropertyBag,
                                                 (void **)&bag))) {
                if (SUCCEEDED(IPropertyBag_Read(bag, L"DevicePath", &value, NULL)) &&
                    wcscmp(V_BSTR(&value), path) == 0) {
                    IBaseFilter *filter = NULL;
                    found = !bind || SUCCEEDED(IMoniker_BindToObject(moniker, NULL, NULL,
                                                                     &IID_IBaseFilter,
                                                                     (void **)&filter));
                    if (filter != NULL)
                        IBaseFilter_Release(filter);
                }
                VariantClear(&value);
                IPropertyBag_Release(bag);
            }
            IMoniker_Release(moniker);
        }
        IEnumMoniker_Release(monikers);
    }
    ICreateDevEnum_Release(devices);
    return found;
}

static int Fail(const char *what)
{
    printf("testkit host: %s\n", what);
    VcamRemoveAllDevices();
    return 1;
}

int main(void)
{
    VcamCameraOptions options;
    wchar_t path[512], again[512];
    int id;
    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    if (VcamRegisterServer() != 0)
        return Fail("the server could not be registered");
    VcamRemoveAllDevices();
    VcamDefaultCameraOptions(&options);
    options.serial = L"KIT0001";
    options.startupDelayMs = 0;
    if ((id = VcamAddCamera(&options, path, 512)) < 0)
        return Fail("the camera could not be added");
    if (!Listed(path, 1))
        return Fail("the added camera is not listed, or does not bind");
    if (VcamUnplug(id) != 0 || Listed(path, 0))
        return Fail("the unplugged camera is still listed");
    if (VcamAddCamera(&options, again, 512) < 0 || wcscmp(path, again) != 0)
        return Fail("the same camera added again has another path");
    VcamRemoveAllDevices();
    printf("testkit host: ok\n");
    CoUninitialize();
    return 0;
}
