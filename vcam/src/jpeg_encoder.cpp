/*
 * Turns packed RGB24 pixels into baseline JPEG bytes, either as a whole picture or as separately
 * coded 16x8 MCUs. An Encoder derives its quantisation divisors and Huffman codes once, in its
 * constructor, from constant tables. An MCU then passes through colour conversion, an in-place
 * DCT, quantisation in zigzag order and Huffman coding, and leaves through a BitWriter that
 * appends to a byte vector. In a whole picture the bit position and the three DC predictions run
 * on from MCU to MCU, while the single-MCU path starts both afresh. Headers and data must come
 * from the same quality, since the headers carry the quantisation tables the data was coded with.
 */
#include "jpeg_encoder.h"

#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace vcam {

namespace {

// The example tables of the JPEG standard (Annex K), in row-major order.
constexpr std::uint8_t kLumaQuant[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::uint8_t kChromaQuant[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// In the bits arrays, entry n is the number of codes of length n + 1: here one code of 2 bits,
// five of 3 bits and one each of 4 to 9 bits. The entries must add up to the size of the values
// array (12 here), because BuildTable and WriteHuffman both read that many values.
constexpr std::uint8_t kDcLumaBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr std::uint8_t kDcChromaBits[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
// A DC symbol is the category (bit length) of a difference. Quantised DC values lie within
// -1024..1016, so a difference is at most 2040 in size and fits category 11.
constexpr std::uint8_t kDcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

constexpr std::uint8_t kAcLumaBits[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
// An AC symbol is (zero run << 4) | category, as EncodeBlock builds it. The order matters: the
// values are listed by rising code length, and BuildTable hands out codes in that order.
constexpr std::uint8_t kAcLumaValues[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
    0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
    0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
    0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
    0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

constexpr std::uint8_t kAcChromaBits[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr std::uint8_t kAcChromaValues[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
    0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
    0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
    0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
    0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

// zigzag[k]: the row-major index of the k-th coefficient in zigzag order.
std::array<std::uint8_t, 64> MakeZigzag()
{
    std::array<std::uint8_t, 64> order{};
    int k = 0;
    // A diagonal holds the cells with the same row + col, which runs from 0 to 14. The first cells
    // come out as 0, 1, 8, 16: row 0 col 0, row 0 col 1, row 1 col 0, row 2 col 0.
    for (int diagonal = 0; diagonal < 15; ++diagonal) {
        for (int i = 0; i <= diagonal; ++i) {
            // Even diagonals run upwards (row falling), odd ones downwards.
            int row = (diagonal % 2 == 0) ? diagonal - i : i;
            int col = diagonal - row;
            // Diagonals longer than the block start outside it, for example diagonal 8 at row 8.
            // Those cells are skipped without advancing k, so k ends at exactly 64.
            if (row < 8 && col < 8)
                order[static_cast<std::size_t>(k++)] = static_cast<std::uint8_t>(row * 8 + col);
        }
    }
    return order;
}

// Built on the first call and shared from then on; the language makes this initialisation happen
// once even with several threads. WriteHeaders and EncodeBlock both use it, which keeps the
// quantisation table and the coefficients in the same order.
const std::array<std::uint8_t, 64> &Zigzag()
{
    static const std::array<std::uint8_t, 64> order = MakeZigzag();
    return order;
}

// The code sits in the low length bits. Length 0 marks a symbol that has no code in the table.
struct HuffmanCode {
    std::uint16_t code = 0;
    std::uint8_t length = 0;
};

// Indexed directly by the symbol byte, so coding a symbol is one lookup.
struct HuffmanTable {
    std::array<HuffmanCode, 256> codes{};
};

// Canonical codes from the table's lengths, as the decoder rebuilds them.
HuffmanTable BuildTable(const std::uint8_t bits[16], const std::uint8_t *values)
{
    HuffmanTable table;
    std::uint16_t code = 0;
    int k = 0;
    // Codes of one length count upwards, and the shift appends a zero when the length grows. With
    // kDcLumaBits, symbol 0 gets 00; the counter goes to 1 and shifts to 2, so symbols 1 to 5 get
    // 010 to 110; it then goes from 7 to 14, so symbol 6 gets 1110.
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < bits[length - 1]; ++i) {
            table.codes[values[k++]] = {code, static_cast<std::uint8_t>(length)};
            ++code;
        }
        code = static_cast<std::uint16_t>(code << 1);
    }
    return table;
}

std::array<std::uint8_t, 64> ScaleQuant(const std::uint8_t base[64], int quality)
{
    // The lower clamp also keeps the division below away from zero.
    quality = quality < 1 ? 1 : (quality > 100 ? 100 : quality);
    // The scale is a percentage. A base entry of 16 becomes 32 at quality 25 (scale 200), stays 16
    // at 50 (scale 100) and becomes 8 at 75 (scale 50).
    int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    std::array<std::uint8_t, 64> table{};
    for (int i = 0; i < 64; ++i) {
        // The result is held to 1..255: at quality 100 the scale is 0 and every entry becomes 1,
        // which keeps the divisors finite, and 255 is the most the one-byte table entries can
        // hold.
        int q = (base[i] * scale + 50) / 100;
        table[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(q < 1 ? 1 : (q > 255 ? 255 : q));
    }
    return table;
}

constexpr double kPi = 3.14159265358979323846;

// The factor that Dct8 leaves on output k in one dimension. It is 1 for k = 0 and, since cos(pi/4)
// * sqrt(2) = 1, also for k = 4.
double AanScale(int k)
{
    return k == 0 ? 1.0 : std::cos(k * kPi / 16.0) * std::sqrt(2.0);
}

// The Arai-Agui-Nakajima flow graph: 5 multiplications per 8 points. Applied to rows and columns,
// coefficient (u, v) comes out AanScale(u) * AanScale(v) * 8 times the JPEG-normalised DCT; the
// quantisation divisors fold that factor in.
void Dct8(float *d, int stride)
{
    // All eight inputs are read here before anything is written back, which is what allows the
    // transform to work in place. The sums feed the even outputs and the differences the odd ones.
    float t0 = d[0 * stride] + d[7 * stride], t7 = d[0 * stride] - d[7 * stride];
    float t1 = d[1 * stride] + d[6 * stride], t6 = d[1 * stride] - d[6 * stride];
    float t2 = d[2 * stride] + d[5 * stride], t5 = d[2 * stride] - d[5 * stride];
    float t3 = d[3 * stride] + d[4 * stride], t4 = d[3 * stride] - d[4 * stride];

    float t10 = t0 + t3, t13 = t0 - t3;
    float t11 = t1 + t2, t12 = t1 - t2;
    d[0 * stride] = t10 + t11;
    d[4 * stride] = t10 - t11;
    float z1 = (t12 + t13) * 0.707106781f;
    d[2 * stride] = t13 + z1;
    d[6 * stride] = t13 - z1;

    // The even half is finished, so its temporaries are reused for the odd half, which needs only
    // t4 to t7.
    t10 = t4 + t5;
    t11 = t5 + t6;
    t12 = t6 + t7;
    // z5 is the shared part of a rotation; computing it once saves a multiplication in z2 and z4.
    float z5 = (t10 - t12) * 0.382683433f;
    float z2 = 0.541196100f * t10 + z5;
    float z4 = 1.306562965f * t12 + z5;
    float z3 = t11 * 0.707106781f;
    float z11 = t7 + z3, z13 = t7 - z3;
    d[5 * stride] = z13 + z2;
    d[3 * stride] = z13 - z2;
    d[1 * stride] = z11 + z4;
    d[7 * stride] = z11 - z4;
}

// A two-dimensional DCT as eight row passes followed by eight column passes over their results. A
// flat block of value 10 gives 640 at index 0 and zero elsewhere, 8 times the normalised 80.
void DctInPlace(float block[64])
{
    for (int row = 0; row < 8; ++row)
        Dct8(block + row * 8, 1);
    for (int col = 0; col < 8; ++col)
        Dct8(block + col, 8);
}

// Packs codes into bytes, most significant bit first. Between calls fewer than 8 bits are pending,
// and the destructor does not write them, so Flush must run before the output is complete. The
// vector is held by reference and must outlive the writer.
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t> &out) : out_(out) {}
    void Put(std::uint32_t bits, int length)
    {
        // At most 7 bits are pending and codes and values here have at most 16, so 23 bits suffice
        // and the 32-bit buffer does not overflow. The mask drops the upper bits of a longer
        // input.
        buffer_ = (buffer_ << length) | (bits & ((1u << length) - 1));
        count_ += length;
        while (count_ >= 8) {
            auto byte = static_cast<std::uint8_t>(buffer_ >> (count_ - 8));
            out_.push_back(byte);
            if (byte == 0xFF)
                out_.push_back(0x00); // byte stuffing inside entropy-coded data
            count_ -= 8;
        }
        // Only the pending bits stay, so written ones cannot reappear after the next shift.
        buffer_ &= (1u << count_) - 1;
    }
    void Flush()
    {
        // One to seven bits are pending here, so at most seven ones are needed and 0x7F has
        // enough. With 3 pending, its low 5 bits go out. Going through Put means that a final byte
        // of 0xFF is stuffed too.
        if (count_ > 0)
            Put(0x7F, 8 - count_); // pad with one bits
    }

private:
    std::vector<std::uint8_t> &out_;
    std::uint32_t buffer_ = 0;
    int count_ = 0;
};

// The tables do not change after construction, and the running state of a scan lives in local
// variables, so one Encoder can code MCUs in any order.
class Encoder {
public:
    Encoder(int quality)
        : lumaQuant_(ScaleQuant(kLumaQuant, quality)),
          chromaQuant_(ScaleQuant(kChromaQuant, quality)),
          dcLuma_(BuildTable(kDcLumaBits, kDcValues)),
          dcChroma_(BuildTable(kDcChromaBits, kDcValues)),
          acLuma_(BuildTable(kAcLumaBits, kAcLumaValues)),
          acChroma_(BuildTable(kAcChromaBits, kAcChromaValues))
    {
        for (int i = 0; i < 64; ++i) {
            int u = i / 8, v = i % 8;
            float scale = static_cast<float>(AanScale(u) * AanScale(v) * 8.0);
            // Storing reciprocals turns quantisation into one multiplication that also removes the
            // DCT's scale. For quantiser 16 at index 0 the divisor is 1/128, so the 640 of a flat
            // block of 10 becomes 5, the same as 80 / 16.
            lumaDivisor_[static_cast<std::size_t>(i)] =
                1.0f / (lumaQuant_[static_cast<std::size_t>(i)] * scale);
            chromaDivisor_[static_cast<std::size_t>(i)] =
                1.0f / (chromaQuant_[static_cast<std::size_t>(i)] * scale);
        }
    }

    std::vector<std::uint8_t> Encode(const std::uint8_t *rgb, int width, int height)
    {
        std::vector<std::uint8_t> out;
        // Only a starting capacity; the vector grows if the data needs more. The cast comes first
        // so that the product is computed as std::size_t.
        out.reserve(static_cast<std::size_t>(width) * height / 4 + 1024);
        WriteHeaders(out, width, height, true, 0);
        BitWriter bits(out);
        int dcY = 0, dcCb = 0, dcCr = 0;
        float y0[64], y1[64], cb[64], cr[64];
        // A partly covered MCU at the right or bottom edge is still coded in full: a 20x10 picture
        // takes 2 by 2 MCUs.
        for (int my = 0; my < height; my += 8) {
            for (int mx = 0; mx < width; mx += 16) {
                LoadMcu(rgb, width, height, mx, my, y0, y1, cb, cr);
                // The block order Y, Y, Cb, Cr follows from the sampling factors in the frame
                // header, and a decoder relies on it. Both luma blocks share one DC prediction, so
                // the second is coded relative to the first.
                EncodeBlock(bits, y0, lumaDivisor_.data(), dcY, dcLuma_, acLuma_);
                EncodeBlock(bits, y1, lumaDivisor_.data(), dcY, dcLuma_, acLuma_);
                EncodeBlock(bits, cb, chromaDivisor_.data(), dcCb, dcChroma_, acChroma_);
                EncodeBlock(bits, cr, chromaDivisor_.data(), dcCr, dcChroma_, acChroma_);
            }
        }
        // A marker must start on a byte boundary, so the pending bits go first. The marker
        // bypasses BitWriter because its 0xFF must not be stuffed.
        bits.Flush();
        out.push_back(0xFF);
        out.push_back(0xD9); // EOI
        return out;
    }

    // One MCU coded on its own (the DC predictions start from zero, as after a restart marker),
    // its last byte padded with one bits. rgb: 16x8 pixels of packed RGB24.
    void EncodeMcu(const std::uint8_t *rgb, std::vector<std::uint8_t> &out) const
    {
        BitWriter bits(out);
        int dcY = 0, dcCb = 0, dcCr = 0;
        float y0[64], y1[64], cb[64], cr[64];
        // The picture is exactly one MCU, so the edge repetition in LoadMcu does not come into
        // play. No restart marker is appended either.
        LoadMcu(rgb, 16, 8, 0, 0, y0, y1, cb, cr);
        EncodeBlock(bits, y0, lumaDivisor_.data(), dcY, dcLuma_, acLuma_);
        EncodeBlock(bits, y1, lumaDivisor_.data(), dcY, dcLuma_, acLuma_);
        EncodeBlock(bits, cb, chromaDivisor_.data(), dcCb, dcChroma_, acChroma_);
        EncodeBlock(bits, cr, chromaDivisor_.data(), dcCr, dcChroma_, acChroma_);
        bits.Flush();
    }

    void WriteHeaders(std::vector<std::uint8_t> &out, int width, int height, bool huffmanTables,
                      int restartInterval) const
    {
        out.push_back(0xFF);
        out.push_back(0xD8); // SOI
        static const std::uint8_t jfif[] = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
        Marker(out, 0xE0, 2 + sizeof(jfif));
        out.insert(out.end(), jfif, jfif + sizeof(jfif));

        // One segment holds both tables, each an id byte and 64 entries. The id's upper four bits
        // are zero, which declares one-byte entries.
        Marker(out, 0xDB, 2 + 2 * 65);
        for (int table = 0; table < 2; ++table) {
            const auto &quant = table == 0 ? lumaQuant_ : chromaQuant_;
            out.push_back(static_cast<std::uint8_t>(table));
            for (int k = 0; k < 64; ++k)
                out.push_back(quant[Zigzag()[static_cast<std::size_t>(k)]]);
        }

        Marker(out, 0xC0, 2 + 6 + 3 * 3); // SOF0: baseline
        out.push_back(8);
        // JPEG stores sizes high byte first: a height of 1080 goes out as 0x04, 0x38.
        out.push_back(static_cast<std::uint8_t>(height >> 8));
        out.push_back(static_cast<std::uint8_t>(height & 0xFF));
        out.push_back(static_cast<std::uint8_t>(width >> 8));
        out.push_back(static_cast<std::uint8_t>(width & 0xFF));
        out.push_back(3);
        // Three bytes per component: id, sampling factors, quantisation table. 0x21 gives luma two
        // blocks across and one down against one block of each chroma, which must agree with what
        // LoadMcu produces.
        static const std::uint8_t components[] = {1, 0x21, 0, 2, 0x11, 1, 3, 0x11, 1};
        out.insert(out.end(), components, components + sizeof(components));

        // Without its tables a frame is decoded with the example tables, the ones used here: many
        // UVC cameras send MJPG so, and decoders of motion JPEG supply them.
        if (huffmanTables) {
            // The upper four bits of the id byte select DC (0) or AC (1), the lower four the table
            // number that the scan header refers to.
            WriteHuffman(out, 0x00, kDcLumaBits, kDcValues);
            WriteHuffman(out, 0x10, kAcLumaBits, kAcLumaValues);
            WriteHuffman(out, 0x01, kDcChromaBits, kDcValues);
            WriteHuffman(out, 0x11, kAcChromaBits, kAcChromaValues);
        }
        if (restartInterval > 0) {
            Marker(out, 0xDD, 4); // DRI
            out.push_back(static_cast<std::uint8_t>(restartInterval >> 8));
            out.push_back(static_cast<std::uint8_t>(restartInterval & 0xFF));
        }

        Marker(out, 0xDA, 2 + 1 + 3 * 2 + 3); // SOS
        out.push_back(3);
        // Pairs of component id and DC/AC table numbers: luma uses tables 0, both chromas tables
        // 1. The last three bytes select coefficients 0 to 63 in a single pass, as baseline
        // requires.
        static const std::uint8_t scan[] = {1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
        out.insert(out.end(), scan, scan + sizeof(scan));
    }

private:
    // The length counts its own two bytes and the payload, but not the two marker bytes.
    static void Marker(std::vector<std::uint8_t> &out, std::uint8_t marker, int length)
    {
        out.push_back(0xFF);
        out.push_back(marker);
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(length & 0xFF));
    }

    static void WriteHuffman(std::vector<std::uint8_t> &out, std::uint8_t classAndId,
                             const std::uint8_t bits[16], const std::uint8_t *values)
    {
        int count = 0;
        for (int i = 0; i < 16; ++i)
            count += bits[i];
        // For a DC table this is 2 + 1 + 16 + 12 = 31.
        Marker(out, 0xC4, 2 + 1 + 16 + count);
        out.push_back(classAndId);
        out.insert(out.end(), bits, bits + 16);
        out.insert(out.end(), values, values + count);
    }

    // One 16x8 MCU: two luma blocks and one block of each chroma, averaged over pixel pairs.
    // Pixels beyond the picture repeat its last column and row.
    static void LoadMcu(const std::uint8_t *rgb, int width, int height, int mx, int my, float *y0,
                        float *y1, float *cb, float *cr)
    {
        for (int row = 0; row < 8; ++row) {
            int sy = my + row < height ? my + row : height - 1;
            // Rows are packed without padding, so a row is exactly width * 3 bytes.
            const std::uint8_t *line = rgb + static_cast<std::size_t>(sy) * width * 3;
            for (int col = 0; col < 16; col += 2) {
                float sumCb = 0, sumCr = 0;
                for (int half = 0; half < 2; ++half) {
                    int sx = mx + col + half < width ? mx + col + half : width - 1;
                    const std::uint8_t *p = line + sx * 3;
                    float r = p[0], g = p[1], b = p[2];
                    // Subtracting 128 centres luma on zero for the DCT. The chroma sums are
                    // already centred, so they leave out the usual offset of 128.
                    float y = 0.299f * r + 0.587f * g + 0.114f * b - 128.0f;
                    sumCb += -0.168736f * r - 0.331264f * g + 0.5f * b;
                    sumCr += 0.5f * r - 0.418688f * g - 0.081312f * b;
                    int c = col + half;
                    (c < 8 ? y0 : y1)[row * 8 + (c & 7)] = y;
                }
                cb[row * 8 + col / 2] = sumCb * 0.5f;
                cr[row * 8 + col / 2] = sumCr * 0.5f;
            }
        }
    }

    // The number of bits in the magnitude: 0 gives 0, 1 gives 1, -5 gives 3 and 8 gives 4.
    static int Category(int value)
    {
        int magnitude = value < 0 ? -value : value;
        int bits = 0;
        while (magnitude != 0) {
            ++bits;
            magnitude >>= 1;
        }
        return bits;
    }

    static void PutValue(BitWriter &bits, const HuffmanTable &table, int symbol, int value,
                         int category)
    {
        // The Huffman code goes first because it tells the decoder how many value bits follow. In
        // category 3, 5 goes out as 101 and -5 as -5 + 8 - 1 = 2, that is 010; a leading zero thus
        // marks a negative value.
        const HuffmanCode &code = table.codes[static_cast<std::size_t>(symbol)];
        bits.Put(code.code, code.length);
        if (category > 0) {
            // Negative values go out as their one's complement in category bits.
            int raw = value < 0 ? value + (1 << category) - 1 : value;
            bits.Put(static_cast<std::uint32_t>(raw), category);
        }
    }

    // Overwrites block with its DCT, so the samples must be loaded anew for another use.
    // dcPrevious is read and then replaced, so blocks of one component must be coded in scan
    // order.
    static void EncodeBlock(BitWriter &bits, float *block, const float *divisor, int &dcPrevious,
                            const HuffmanTable &dc, const HuffmanTable &ac)
    {
        DctInPlace(block);
        int q[64];
        for (int k = 0; k < 64; ++k) {
            int i = Zigzag()[static_cast<std::size_t>(k)];
            q[k] = static_cast<int>(std::lround(block[i] * divisor[i]));
        }
        // Only the change in DC is coded: 3 after 5 gives -2, category 2, bits 01.
        int diff = q[0] - dcPrevious;
        dcPrevious = q[0];
        int category = Category(diff);
        PutValue(bits, dc, category, diff, category);

        int run = 0;
        for (int k = 1; k < 64; ++k) {
            if (q[k] == 0) {
                ++run;
                continue;
            }
            // The symbol has four bits for the run, so longer runs are split. Twenty zeros before
            // a 3 give one 0xF0 and then 0x42, run 4 and category 2. This happens only when a
            // nonzero value follows, so trailing zeros need just the end-of-block symbol.
            while (run > 15) {
                PutValue(bits, ac, 0xF0, 0, 0); // sixteen zeros
                run -= 16;
            }
            category = Category(q[k]);
            PutValue(bits, ac, (run << 4) | category, q[k], category);
            run = 0;
        }
        // When the last coefficient is nonzero the block is already full, and no end-of-block
        // symbol may follow.
        if (run > 0)
            PutValue(bits, ac, 0x00, 0, 0); // end of block
    }

    // All in row-major order. The quant tables go into the headers and the divisors do the coding,
    // so they must stay derived from the same values.
    std::array<std::uint8_t, 64> lumaQuant_, chromaQuant_;
    std::array<float, 64> lumaDivisor_{}, chromaDivisor_{};
    HuffmanTable dcLuma_, dcChroma_, acLuma_, acChroma_;
};

} // namespace

// Runs the encoder's own transform and divides out its scale, without quantising. The input stays
// unchanged; memcpy requires that the two blocks do not overlap.
void ForwardDct(const float in[64], float out[64])
{
    std::memcpy(out, in, 64 * sizeof(float));
    DctInPlace(out);
    for (int i = 0; i < 64; ++i)
        out[i] /= static_cast<float>(AanScale(i / 8) * AanScale(i % 8) * 8.0);
}

struct McuEncoder::Impl {
    explicit Impl(int quality) : encoder(quality) {}
    Encoder encoder;
};

McuEncoder::McuEncoder(int quality) : impl_(std::make_unique<Impl>(quality)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
McuEncoder::~McuEncoder() = default;

std::vector<std::uint8_t> McuEncoder::Headers(int width, int height, bool huffmanTables,
                                              int restartInterval) const
{
    std::vector<std::uint8_t> out;
    impl_->encoder.WriteHeaders(out, width, height, huffmanTables, restartInterval);
    return out;
}

void McuEncoder::Encode(const std::uint8_t *rgb, std::vector<std::uint8_t> &out) const
{
    impl_->encoder.EncodeMcu(rgb, out);
}

std::vector<std::uint8_t> EncodeJpeg(const std::uint8_t *rgb, int width, int height, int quality)
{
    // The frame header has 16 bits for each dimension, hence the limit of 65535. Rejected input
    // yields an empty vector; quality is not rejected but clamped in ScaleQuant.
    if (rgb == nullptr || width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return {};
    Encoder encoder(quality);
    return encoder.Encode(rgb, width, height);
}

} // namespace vcam
