// The stills a test's FrameCallback is handed, kept whole for the test thread to read. The
// callback runs on a delivery thread of the library's, so every access takes the lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace stills {

inline std::mutex g_lock;
inline std::vector<std::vector<unsigned char>> g_images;

inline void __cdecl Record(unsigned char *image, int32_t *length)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_images.emplace_back(image, image + *length);
}

inline void Clear()
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_images.clear();
}

inline std::size_t Count()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_images.size();
}

inline std::vector<unsigned char> At(std::size_t i)
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_images.at(i);
}

} // namespace stills
