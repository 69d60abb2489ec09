// The capture pin's own allocator in a 64-bit process.
//
// Wine 8.0's Enhanced Video Renderer finds the top row of a bottom-up RGB frame with
// "src -= stride * (lines - 1)", a negative 32-bit stride times an unsigned 32-bit count: the
// product is computed modulo 2^32, which a 32-bit process never notices, but a 64-bit one reads
// 4 GiB below the frame and crashes on the first frame drawn. (The Smart Tee hands the renderer
// buffers of the allocator our pin notified.) The buffers of this allocator are therefore mapped
// twice, 4 GiB apart; samples point into the upper view, so the renderer's read lands in the
// lower view, on the same bytes. A renderer without that fault reads the upper view as usual.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <wrl/client.h>

namespace vcam {

// A new allocator (its first reference is the caller's), or null when memory runs out.
Microsoft::WRL::ComPtr<IMemAllocator> MakeMirroredAllocator();

// The distance between the two views of every buffer.
constexpr ULONGLONG kMirrorDistance = 1ULL << 32;

} // namespace vcam
