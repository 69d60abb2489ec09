// The camera's MJPG frames of one size, put together from MCUs coded once.
//
// A frame is sent with a restart marker after every MCU, so each MCU's coded bytes depend on its
// own pixels only. Of the pattern, an MCU changes with the frame only where the moving box or a
// band of cells crosses it, and then it takes one of a few looks: the box's 60 places, the two or
// four values of the cells it covers. Each look is coded the first time it is needed and kept,
// so after the box's first cycle a frame costs copying its bytes, whatever the size: the declared
// rates hold at 1920x1080 on a slow machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "frame_source.h"
#include "jpeg_encoder.h"

namespace vcam {

class MjpgFrames {
public:
    MjpgFrames(int width, int height);
    // Writes the JPEG of frame number frame into buffer; 0 when it does not fit in capacity.
    std::size_t Render(std::uint64_t frame, const FrameStyle &style, std::uint8_t *buffer,
                       std::size_t capacity);

private:
    // One MCU's place in the picture and what it depends on.
    struct Slot {
        int x, y;             // its top-left pixel
        bool box;             // the box can cross it
        int firstCell;        // the cells it covers (-1: none), in the mark or frame bands
        int cellCount;
        bool mark, number;    // it covers cells of the mark band, of the frame-number band
        int markLooks, numberLooks;
        std::vector<std::vector<std::uint8_t>> looks; // coded bytes by look, empty until coded
    };
    std::size_t LookOf(const Slot &slot, std::uint64_t frame, std::uint16_t camera) const;
    const std::vector<std::uint8_t> &Coded(Slot &slot, std::size_t look, std::uint64_t frame,
                                           std::uint16_t camera);

    const int width_, height_;
    const PatternGeometry geometry_;
    McuEncoder encoder_;
    std::vector<std::uint8_t> headers_[2]; // without, with the Huffman tables
    std::mutex mutex_;
    std::vector<Slot> slots_;
    std::vector<std::uint8_t> pixels_; // one MCU's RGB24, reused
};

// The frames of one size, shared by every stream of the process.
MjpgFrames &MjpgFramesOf(int width, int height);

} // namespace vcam
