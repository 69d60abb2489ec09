#include "mjpg_frames.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

namespace vcam {

namespace {

constexpr int kQuality = 85;
constexpr int kMcuWidth = 16, kMcuHeight = 8;

// Rows [top, bottom) meet [from, to).
bool Meets(int top, int bottom, int from, int to)
{
    return top < to && bottom > from;
}

// The bits of value for cells first .. first + count - 1 (cell 0 is the most significant of 16).
std::size_t CellBits(std::uint64_t value, int first, int count)
{
    std::size_t bits = 0;
    for (int cell = first; cell < first + count; ++cell)
        bits = (bits << 1) | ((value >> (15 - cell)) & 1);
    return bits;
}

} // namespace

MjpgFrames::MjpgFrames(int width, int height)
    : width_(width), height_(height), geometry_(GeometryOf(height)), encoder_(kQuality),
      pixels_(kMcuWidth * kMcuHeight * 3)
{
    const int columns = (width + kMcuWidth - 1) / kMcuWidth;
    const int rows = (height + kMcuHeight - 1) / kMcuHeight;
    headers_[0] = encoder_.Headers(width, height, false, 1);
    headers_[1] = encoder_.Headers(width, height, true, 1);
    slots_.reserve(static_cast<std::size_t>(columns) * rows);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            Slot slot{};
            slot.x = column * kMcuWidth;
            slot.y = row * kMcuHeight;
            // Pixels beyond the picture repeat its last column and row.
            const int top = slot.y, bottom = std::min(slot.y + kMcuHeight, height);
            const int right = std::min(slot.x + kMcuWidth, width);
            const PatternGeometry &g = geometry_;
            slot.box = Meets(top, bottom, g.boxTop, std::min(g.boxTop + g.box, g.barsEnd));
            slot.mark = Meets(top, bottom, g.rampEnd, g.markEnd);
            slot.number = Meets(top, bottom, g.markEnd, height);
            slot.firstCell = -1;
            if (slot.mark || slot.number) {
                slot.firstCell = slot.x * 16 / width;
                slot.cellCount = (right - 1) * 16 / width - slot.firstCell + 1;
            }
            slot.markLooks = slot.mark ? 1 << slot.cellCount : 1;
            slot.numberLooks = slot.number ? 1 << slot.cellCount : 1;
            const std::size_t boxLooks = slot.box ? kBoxCycle + 1 : 1;
            slot.looks.resize(boxLooks * slot.markLooks * slot.numberLooks);
            slots_.push_back(std::move(slot));
        }
    }
}

std::size_t MjpgFrames::LookOf(const Slot &slot, std::uint64_t frame, std::uint16_t camera) const
{
    std::size_t box = 0;
    if (slot.box) {
        // The box's columns [left, left + side) round the width meet the MCU's?
        const int length = std::min(slot.x + kMcuWidth, width_) - slot.x;
        const int start = ((slot.x - BoxLeft(frame, width_)) % width_ + width_) % width_;
        if (start < geometry_.box || start + length > width_)
            box = 1 + static_cast<std::size_t>(frame % kBoxCycle);
    }
    const std::size_t mark = slot.mark ? CellBits(camera, slot.firstCell, slot.cellCount) : 0;
    const std::size_t number = slot.number ? CellBits(frame, slot.firstCell, slot.cellCount) : 0;
    return (box * slot.markLooks + mark) * slot.numberLooks + number;
}

const std::vector<std::uint8_t> &MjpgFrames::Coded(Slot &slot, std::size_t look,
                                                   std::uint64_t frame, std::uint16_t camera)
{
    std::vector<std::uint8_t> &coded = slot.looks[look];
    if (!coded.empty())
        return coded;
    std::uint8_t *out = pixels_.data();
    for (int row = 0; row < kMcuHeight; ++row) {
        const int y = std::min(slot.y + row, height_ - 1);
        for (int column = 0; column < kMcuWidth; ++column) {
            const PatternColour c =
                PatternPixel(std::min(slot.x + column, width_ - 1), y, width_, height_, frame,
                             camera);
            *out++ = c.r;
            *out++ = c.g;
            *out++ = c.b;
        }
    }
    encoder_.Encode(pixels_.data(), coded);
    return coded;
}

std::size_t MjpgFrames::Render(std::uint64_t frame, const FrameStyle &style, std::uint8_t *buffer,
                               std::size_t capacity)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const std::vector<std::uint8_t> &headers = headers_[style.huffmanTables ? 1 : 0];
    if (headers.size() > capacity)
        return 0;
    std::memcpy(buffer, headers.data(), headers.size());
    std::size_t written = headers.size();
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot &slot = slots_[i];
        const std::vector<std::uint8_t> &coded =
            Coded(slot, LookOf(slot, frame, style.camera), frame, style.camera);
        // The coded bytes, then RSTn (n counting 0 to 7) between MCUs, EOI after the last.
        if (written + coded.size() + 2 > capacity)
            return 0;
        std::memcpy(buffer + written, coded.data(), coded.size());
        written += coded.size();
        buffer[written++] = 0xFF;
        buffer[written++] = i + 1 < slots_.size() ? static_cast<std::uint8_t>(0xD0 + i % 8) : 0xD9;
    }
    return written;
}

MjpgFrames &MjpgFramesOf(int width, int height)
{
    static std::mutex mutex;
    static std::map<std::pair<int, int>, std::unique_ptr<MjpgFrames>> frames;
    std::lock_guard<std::mutex> lock(mutex);
    auto &entry = frames[{width, height}];
    if (entry == nullptr)
        entry = std::make_unique<MjpgFrames>(width, height);
    return *entry;
}

} // namespace vcam
