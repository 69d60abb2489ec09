#include "camera_registry.h"

#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <map>
#include <mutex>
#include <string>

namespace {

struct Registry {
    std::mutex lock; // a leaf
    std::map<uintptr_t, std::shared_ptr<Camera>> cameras;
    uintptr_t lastHandle = 0x1000; // handles of this process: never reused
    std::map<const Camera *, std::wstring> reserved; // the device each open camera holds
};

// Never destroyed: cameras still open at process exit let go of nothing under the loader lock.
Registry &TheRegistry()
{
    static Registry *const registry = new Registry;
    return *registry;
}

std::shared_ptr<Camera> DefaultShared()
{
    // The flat API's camera lives to the end of the process: shared without an owner.
    static const std::shared_ptr<Camera> shared(&DefaultCamera(), [](Camera *) {});
    return shared;
}

std::wstring Capitals(const wchar_t *path)
{
    std::wstring text(path != nullptr ? path : L"");
    if (text.size() > kPathChars - 1)
        text.resize(kPathChars - 1); // cut as every kept path is
    for (wchar_t &c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

} // namespace

std::shared_ptr<Camera> FindCamera(CameraHandle handle)
{
    Registry &registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    const auto found = registry.cameras.find(reinterpret_cast<uintptr_t>(handle));
    return found == registry.cameras.end() ? nullptr : found->second;
}

std::shared_ptr<Camera> AddCamera(const std::function<void(Camera &)> &prepare)
{
    Registry &registry = TheRegistry();
    uintptr_t handle = 0;
    {
        std::lock_guard<std::mutex> guard(registry.lock);
        handle = ++registry.lastHandle;
    }
    // Each handle's camera has a lock of its own, never freed before the camera.
    struct Owned {
        std::recursive_mutex lock;
        Camera camera;
        explicit Owned(CameraHandle h) : camera(h, lock) {}
    };
    auto owned = std::make_shared<Owned>(reinterpret_cast<CameraHandle>(handle));
    std::shared_ptr<Camera> camera(owned, &owned->camera);
    prepare(*camera);
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.cameras.emplace(handle, camera);
    return camera;
}

void RemoveCamera(CameraHandle handle)
{
    std::shared_ptr<Camera> gone;
    Registry &registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    const auto found = registry.cameras.find(reinterpret_cast<uintptr_t>(handle));
    if (found == registry.cameras.end())
        return;
    gone = std::move(found->second); // released after the registry's lock, by the caller's scope
    registry.reserved.erase(gone.get());
    registry.cameras.erase(found);
}

std::vector<std::shared_ptr<Camera>> AllCameras()
{
    std::vector<std::shared_ptr<Camera>> all{DefaultShared()};
    Registry &registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    for (const auto &entry : registry.cameras)
        all.push_back(entry.second);
    return all;
}

std::shared_ptr<Camera> CameraOfOpen(unsigned openSerial)
{
    if (openSerial == 0)
        return nullptr;
    for (std::shared_ptr<Camera> &camera : AllCameras()) {
        if (camera->deviceOpenSerial.load() == openSerial)
            return camera;
    }
    return nullptr;
}

bool ReserveDevicePath(const Camera &camera, const wchar_t *devicePath)
{
    const std::wstring path = Capitals(devicePath);
    Registry &registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    for (const auto &entry : registry.reserved) {
        if (entry.first != &camera && entry.second == path)
            return false;
    }
    registry.reserved[&camera] = path;
    return true;
}

void ReleaseDevicePath(const Camera &camera)
{
    Registry &registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.reserved.erase(&camera);
}
