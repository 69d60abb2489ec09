// The cameras the library drives: the flat API's, and one for each open handle of the camera
// handle API. A handle is a number the registry gave out, never a pointer into the library: a
// closed, made-up or foreign handle finds nothing and is never read through.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "camera.h"

// The camera of a handle, or null for a handle that is not one of an open camera. The pointer
// keeps the camera alive while a call works on it, also when another thread closes the handle.
std::shared_ptr<Camera> FindCamera(CameraHandle handle);

// Gives a new camera its handle, has prepare fill in what other threads read of it without its
// lock (its host: window, callbacks, context), and only then keeps it where they find it.
// RemoveCamera forgets it (it lives on while calls still hold it).
std::shared_ptr<Camera> AddCamera(const std::function<void(Camera &)> &prepare);
void RemoveCamera(CameraHandle handle);

// Every camera now, the flat API's first.
std::vector<std::shared_ptr<Camera>> AllCameras();

// The camera whose open has that serial, or null (closed and opened again since, or freed).
std::shared_ptr<Camera> CameraOfOpen(unsigned openSerial);

// A device is opened by one camera at a time: true when the path (as the device lists it) was
// free and is now reserved for camera, until ReleaseDevicePath or another reservation by it.
bool ReserveDevicePath(const Camera &camera, const wchar_t *devicePath);
void ReleaseDevicePath(const Camera &camera);
