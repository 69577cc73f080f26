/*
 * Converts pixels between each supported stored format and one 32-bit ARGB form (alpha in the top
 * byte, blue in the low byte), and answers layout questions about formats. DecodeImage and
 * EncodeImage are the entry points: each handles DXT formats 4 x 4 block by block, takes a fast
 * path for the most common formats, and sends every other format through a per-pixel path driven
 * by the Packing that PackingOf returns. Expand widens a channel by bit replication and Reduce
 * narrows one with rounding; the fast paths are built to give the same values as those.
 * BitsPerPixel, RowPitch, RowCount and LevelSize describe the memory a level takes, and CanConvert
 * names the formats the two converters accept.
 */
#include "platform/gpu/PixelFormat.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/core/RenderTypes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform::gpu {
namespace {

#if defined(__x86_64__)
// 24-bit pixels widened four at a time: sixteen bytes read, the twelve of four pixels spread
// into four words and alpha set. The program is built for plain x86-64, so the shuffle is used
// only where the processor has it. Returns the pixels done; the read never passes the row's end.
__attribute__((target("ssse3"))) int WidenRunsOf24Bits(const std::uint8_t* row, int width, std::uint32_t* to)
{
    // Each 32-bit lane takes source bytes 3i to 3i+2 in its low three bytes; the -1 entries zero
    // its top byte, which opaque then sets to 0xFF. The last four loaded bytes are not used.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    // The 16-byte load at byte 3x must end inside the row's 3 x width bytes. For width 6 (18
    // bytes) the run at x = 0 fits, the one at x = 4 would need 28, so 4 is returned; width 5 gets
    // no run.
    for (; 3 * x + 16 <= 3 * width; x += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm_or_si128(_mm_shuffle_epi8(bytes, spread), opaque));
    }
    // Always a multiple of four; the caller's scalar loops finish the row from here.
    return x;
}
#endif

// Scales an n-bit channel value to 8 bits by bit replication, as the hardware does.
std::uint32_t Expand(std::uint32_t value, int bits)
{
    // An absent channel reads as full.
    if (bits == 0)
        return 0xFF;
    // Wider channels keep their top eight bits: a 10-bit 1023 becomes 255, and a 16-bit channel
    // keeps its high byte.
    if (bits >= 8)
        return value >> (bits - 8);
    // Copies of the value are laid below the first until the byte is full. For 5-bit 22: 22 << 3 =
    // 176, then shift -2 adds 22 >> 2 = 5, giving 181, the rounded 22 x 255 / 31. A 1-bit 1
    // becomes 255.
    std::uint32_t result = value << (8 - bits);
    for (int shift = 8 - 2 * bits; shift > -bits; shift -= bits)
        result |= shift >= 0 ? value << shift : value >> -shift;
    return result & 0xFF;
}

// Nearest n-bit value of an 8-bit channel.
constexpr std::uint32_t Reduce(std::uint32_t value, int bits)
{
    // Rounded value x top / 255; adding 127 rounds to nearest. For 200 to 5 bits: (6200 + 127) /
    // 255 = 24; 255 always maps to top.
    const std::uint32_t top = (1u << bits) - 1;
    return (value * top + 127) / 255;
}

// Reduce without a division or a table, so that a run of pixels goes through in vector lanes:
// n / 255 is (n + 1 + n / 256) / 256 for every n Reduce divides (at most 255 x 255 + 127).
constexpr std::uint32_t ReduceFast(std::uint32_t value, std::uint32_t top)
{
    // For 200 and top 31: n = 6327, n >> 8 = 24, and (6327 + 1 + 24) >> 8 = 24, as Reduce gives.
    const std::uint32_t n = value * top + 127;
    return (n + 1 + (n >> 8)) >> 8;
}

// The scalar R5G6B5 encoder, alpha dropped; the vector runs below must match it bit for bit.
std::uint32_t Encode565(std::uint32_t v)
{
    return ReduceFast((v >> 16) & 0xFF, 31) << 11 | ReduceFast((v >> 8) & 0xFF, 63) << 5 | ReduceFast(v & 0xFF, 31);
}

// Nibbles from high to low: alpha, red, green, blue, the A4R4G4B4 layout in PackingOf.
std::uint32_t Encode4444(std::uint32_t v)
{
    return ReduceFast(v >> 24, 15) << 12 | ReduceFast((v >> 16) & 0xFF, 15) << 8 | ReduceFast((v >> 8) & 0xFF, 15) << 4 |
           ReduceFast(v & 0xFF, 15);
}

// Eight pixels a run of the 16-bit encoders, each channel in 16-bit lanes (ReduceFast's largest
// sum, 255 x 63 + 127 + 1 + 63, fits them), its multiplication a shift and a subtraction.
constexpr int kSixteenBitRun = 8;
using Lanes32 = std::uint32_t __attribute__((vector_size(16)));
using Lanes16 = std::uint16_t __attribute__((vector_size(16)));

// value x (2^Bits - 1) written as a shift and a subtraction. For Bits 6 and 255: 16320 - 255 + 127
// = 16192, then (16192 + 1 + 63) >> 8 = 63, with every step under 65536.
template <int Bits>
Lanes16 ReduceLanes(Lanes16 value)
{
    const Lanes16 n = (value << Bits) - value + 127;
    return (n + 1 + (n >> 8)) >> 8;
}

// The low halves of two vectors' lanes, the first's first (on a little-endian machine, where
// the runs are used).
Lanes16 LowHalves(Lanes32 first, Lanes32 second)
{
    // On little-endian, the low half of 32-bit lane i is 16-bit element 2i, so the result's lane i
    // is the low half of pixel i: pixels 0-3 from first, 4-7 from second.
    Lanes16 a, b;
    std::memcpy(&a, &first, sizeof a);
    std::memcpy(&b, &second, sizeof b);
    return __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
}

// Eight pixels as two vectors of 16-bit lanes: green and blue, alpha and red.
template <typename Encode>
void EncodeRun(const std::uint32_t* from, std::uint16_t* raw, Encode encode)
{
    Lanes32 first, second;
    // memcpy loads and stores need no alignment of the pixel or output buffers.
    std::memcpy(&first, from, sizeof first);
    std::memcpy(&second, from + 4, sizeof second);
    // Each low half of a pixel holds green over blue; after >> 16, alpha over red.
    const Lanes16 out = encode(LowHalves(first, second), LowHalves(first >> 16, second >> 16));
    std::memcpy(raw, &out, sizeof out);
}

void EncodeRun565(const std::uint32_t* from, std::uint16_t* raw)
{
    EncodeRun(from, raw, [](Lanes16 greenBlue, Lanes16 alphaRed) {
        // Red is the low byte of alphaRed, green and blue the high and low bytes of greenBlue: the
        // same fields and order as Encode565.
        return ReduceLanes<5>(alphaRed & 0xFF) << 11 | ReduceLanes<6>(greenBlue >> 8) << 5 |
               ReduceLanes<5>(greenBlue & 0xFF);
    });
}

void EncodeRun4444(const std::uint32_t* from, std::uint16_t* raw)
{
    EncodeRun(from, raw, [](Lanes16 greenBlue, Lanes16 alphaRed) {
        // Alpha is the high byte of alphaRed; the nibble order matches Encode4444.
        return ReduceLanes<4>(alphaRed >> 8) << 12 | ReduceLanes<4>(alphaRed & 0xFF) << 8 |
               ReduceLanes<4>(greenBlue >> 8) << 4 | ReduceLanes<4>(greenBlue & 0xFF);
    });
}

// Each channel must already be 0..255; nothing is masked, so a wider value would spill into the
// next channel.
std::uint32_t Pack(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Layout of a plain packed format: bits and position of each channel (bits 0 = absent).
struct Packing {
    // Bytes per pixel, read and written low byte first by ReadRaw and WriteRaw (at most four).
    int bytes;
    int aBits, aShift, rBits, rShift, gBits, gShift, bBits, bShift;
    bool luminance; // r carries luminance, copied into g and b
    std::uint32_t unused = 0; // bits that hold no channel; written as ones
};

// Initialisers follow the field order: bytes, alpha bits and shift, red, green, blue, luminance,
// unused. False for formats with no packed layout (DXT, YUV, anything unlisted), which the
// converters then refuse or fill.
bool PackingOf(int format, Packing& p)
{
    switch (format) {
    case FormatR8G8B8: p = {3, 0, 0, 8, 16, 8, 8, 8, 0, false}; return true;
    case FormatA8R8G8B8: p = {4, 8, 24, 8, 16, 8, 8, 8, 0, false}; return true;
    case FormatX8R8G8B8: p = {4, 0, 0, 8, 16, 8, 8, 8, 0, false, 0xFF000000u}; return true;
    case FormatR5G6B5: p = {2, 0, 0, 5, 11, 6, 5, 5, 0, false}; return true;
    case FormatX1R5G5B5: p = {2, 0, 0, 5, 10, 5, 5, 5, 0, false, 0x8000u}; return true;
    case FormatA1R5G5B5: p = {2, 1, 15, 5, 10, 5, 5, 5, 0, false}; return true;
    case FormatX4R4G4B4: p = {2, 0, 0, 4, 8, 4, 4, 4, 0, false, 0xF000u}; return true;
    case FormatA4R4G4B4: p = {2, 4, 12, 4, 8, 4, 4, 4, 0, false}; return true;
    case FormatR3G3B2: p = {1, 0, 0, 3, 5, 3, 2, 2, 0, false}; return true;
    case FormatA8R3G3B2: p = {2, 8, 8, 3, 5, 3, 2, 2, 0, false}; return true;
    // Red sits at bit 0 and blue at bit 20, the reverse of the ARGB formats' order.
    case FormatA2B10G10R10: p = {4, 2, 30, 10, 0, 10, 10, 10, 20, false}; return true;
    case FormatP8: // no palette is kept: the index reads as a grey level
    case FormatL8: p = {1, 0, 0, 8, 0, 0, 0, 0, 0, true}; return true;
    case FormatA4L4: p = {1, 4, 4, 4, 0, 0, 0, 0, 0, true}; return true;
    case FormatA8L8: p = {2, 8, 8, 8, 0, 0, 0, 0, 0, true}; return true;
    case FormatA8: p = {1, 8, 0, 0, 0, 0, 0, 0, 0, false}; return true;
    // Signed and bump formats are carried as raw bits.
    case FormatV8U8: p = {2, 0, 0, 8, 0, 8, 8, 0, 0, false}; return true;
    case FormatL6V5U5: p = {2, 0, 0, 5, 0, 5, 5, 6, 10, false}; return true;
    case FormatX8L8V8U8: p = {4, 0, 0, 8, 0, 8, 8, 8, 16, false, 0xFF000000u}; return true;
    case FormatQ8W8V8U8: p = {4, 8, 24, 8, 0, 8, 8, 8, 16, false}; return true;
    // Decoding keeps only the high byte of each 16-bit field; encoding scales 0..255 back over
    // 0..65535.
    case FormatV16U16: p = {4, 0, 0, 16, 0, 16, 16, 0, 0, false}; return true;
    case FormatA2W10V10U10: p = {4, 2, 30, 10, 0, 10, 10, 10, 20, false}; return true;
    default: return false;
    }
}

// Assembled low byte first, so the result does not depend on the host's byte order.
std::uint32_t ReadRaw(const std::uint8_t* p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= std::uint32_t(p[i]) << (8 * i);
    return v;
}

void WriteRaw(std::uint8_t* p, int bytes, std::uint32_t v)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

// A zero-width field reads as 0.
std::uint32_t Field(std::uint32_t raw, int bits, int shift)
{
    return bits == 0 ? 0 : (raw >> shift) & ((1u << bits) - 1);
}

// Absent alpha reads as opaque and absent colour channels as 0. For A4L4 raw 0x9C: alpha 9 expands
// to 0x99, luminance 0xC to 0xCC, giving 0x99CCCCCC.
std::uint32_t DecodePacked(const Packing& p, std::uint32_t raw)
{
    const std::uint32_t a = p.aBits ? Expand(Field(raw, p.aBits, p.aShift), p.aBits) : 0xFF;
    if (p.luminance) {
        const std::uint32_t l = Expand(Field(raw, p.rBits, p.rShift), p.rBits);
        return Pack(a, l, l, l);
    }
    const std::uint32_t r = p.rBits ? Expand(Field(raw, p.rBits, p.rShift), p.rBits) : 0;
    const std::uint32_t g = p.gBits ? Expand(Field(raw, p.gBits, p.gShift), p.gBits) : 0;
    const std::uint32_t b = p.bBits ? Expand(Field(raw, p.bBits, p.bShift), p.bBits) : 0;
    return Pack(a, r, g, b);
}

// Starts from the unused bits, set to ones; channels the format lacks are dropped.
std::uint32_t EncodePacked(const Packing& p, std::uint32_t argb)
{
    const std::uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    std::uint32_t raw = p.unused;
    if (p.aBits)
        raw |= Reduce(a, p.aBits) << p.aShift;
    if (p.luminance) {
        // Rec. 601 weights, as image tools use for grey.
        const std::uint32_t l = (r * 299 + g * 587 + b * 114 + 500) / 1000;
        raw |= Reduce(l, p.rBits) << p.rShift;
        return raw;
    }
    if (p.rBits)
        raw |= Reduce(r, p.rBits) << p.rShift;
    if (p.gBits)
        raw |= Reduce(g, p.gBits) << p.gShift;
    if (p.bBits)
        raw |= Reduce(b, p.bBits) << p.bShift;
    return raw;
}

// ---- DXT blocks ----

std::uint32_t From565(std::uint16_t c)
{
    // DXT endpoints carry no alpha, so decoded endpoint colours are always opaque.
    return Pack(0xFF, Expand(c >> 11, 5), Expand((c >> 5) & 0x3F, 6), Expand(c & 0x1F, 5));
}

std::uint16_t To565(std::uint32_t argb)
{
    return std::uint16_t((Reduce((argb >> 16) & 0xFF, 5) << 11) | (Reduce((argb >> 8) & 0xFF, 6) << 5) |
                         Reduce(argb & 0xFF, 5));
}

// Rounded weighted mean of each colour channel; alpha is always 0xFF. Red 255 and 0 with weights 2
// and 1 give (510 + 1) / 3 = 170.
std::uint32_t Mix(std::uint32_t c0, std::uint32_t c1, int w0, int w1, int total)
{
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t a = (c0 >> shift) & 0xFF, b = (c1 >> shift) & 0xFF;
        out |= ((a * w0 + b * w1 + total / 2) / total) << shift;
    }
    return out;
}

// The four colours of a colour block; threeColour selects DXT1's mode with transparent black.
void ColourPalette(std::uint16_t c0, std::uint16_t c1, bool allowThree, std::uint32_t palette[4])
{
    palette[0] = From565(c0);
    palette[1] = From565(c1);
    // The endpoints are compared as 16-bit numbers. DXT3 and DXT5 colour halves pass allowThree
    // false, so they always take the four-colour mode.
    if (c0 > c1 || !allowThree) {
        palette[2] = Mix(palette[0], palette[1], 2, 1, 3);
        palette[3] = Mix(palette[0], palette[1], 1, 2, 3);
    } else {
        palette[2] = Mix(palette[0], palette[1], 1, 1, 2);
        palette[3] = 0; // transparent black
    }
}

void DecodeColourBlock(const std::uint8_t* block, bool allowThree, std::uint32_t out[16])
{
    // The endpoints are two little-endian words, then 32 bits of 2-bit indices, texel i (row-major
    // in the 4 x 4 block) in bits 2i and 2i + 1.
    const std::uint16_t c0 = std::uint16_t(block[0] | block[1] << 8);
    const std::uint16_t c1 = std::uint16_t(block[2] | block[3] << 8);
    std::uint32_t palette[4];
    ColourPalette(c0, c1, allowThree, palette);
    const std::uint32_t bits = ReadRaw(block + 4, 4);
    for (int i = 0; i < 16; ++i)
        out[i] = palette[(bits >> (2 * i)) & 3];
}

void AlphaPalette(std::uint8_t a0, std::uint8_t a1, std::uint32_t palette[8])
{
    palette[0] = a0;
    palette[1] = a1;
    // a0 > a1 gives six interpolated levels (for 255 and 0, the first is (1530 + 3) / 7 = 219);
    // otherwise four, plus fixed 0 and 255.
    if (a0 > a1) {
        for (int i = 1; i < 7; ++i)
            palette[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    } else {
        for (int i = 1; i < 5; ++i)
            palette[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
}

void DecodeBlock(int format, const std::uint8_t* block, std::uint32_t out[16])
{
    // A DXT1 block is the 8-byte colour block alone; DXT3 and DXT5 blocks put 8 bytes of alpha
    // before it.
    if (format == FormatDXT1) {
        DecodeColourBlock(block, true, out);
        return;
    }
    DecodeColourBlock(block + 8, false, out);
    if (format == FormatDXT3) {
        for (int i = 0; i < 16; ++i) {
            // Two texels a byte, the even texel in the low nibble.
            const std::uint32_t a = (block[i / 2] >> (4 * (i & 1))) & 0xF;
            out[i] = (out[i] & 0x00FFFFFF) | (Expand(a, 4) << 24);
        }
    } else {
        std::uint32_t palette[8];
        AlphaPalette(block[0], block[1], palette);
        std::uint64_t bits = 0;
        // The six index bytes, low first, make 48 bits of 3-bit indices.
        for (int i = 0; i < 6; ++i)
            bits |= std::uint64_t(block[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i)
            out[i] = (out[i] & 0x00FFFFFF) | (palette[(bits >> (3 * i)) & 7] << 24);
    }
}

// Squared RGB distance, alpha ignored; at most 3 x 255 x 255, which fits an int.
int ColourDistance(std::uint32_t a, std::uint32_t b)
{
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int x = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        d += x * x;
    }
    return d;
}

// Endpoints from the bounding box of the block's colours; indices of the nearest palette entry.
void EncodeColourBlock(const std::uint32_t in[16], bool dxt1Alpha, std::uint8_t* block)
{
    // The box is taken channel by channel, so lo and hi need not be colours of the block. Starting
    // lo at white and hi at black lets the first counted texel set both. In DXT1 mode, texels with
    // alpha under 128 are left out of the box and only flagged.
    std::uint32_t lo = 0x00FFFFFF, hi = 0;
    bool transparent = false;
    for (int i = 0; i < 16; ++i) {
        if (dxt1Alpha && (in[i] >> 24) < 128) {
            transparent = true;
            continue;
        }
        std::uint32_t l = 0, h = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const std::uint32_t c = (in[i] >> shift) & 0xFF;
            l |= std::min(c, (lo >> shift) & 0xFF) << shift;
            h |= std::max(c, (hi >> shift) & 0xFF) << shift;
        }
        lo = l;
        hi = h;
    }
    // When every texel was skipped as transparent, lo and hi keep their starting values and both
    // endpoints become black.
    if (lo > 0x00FFFFFF || (transparent && hi == 0 && lo == 0x00FFFFFF))
        lo = hi = 0;
    std::uint16_t c0 = To565(hi), c1 = To565(lo);
    // Transparent texels need the three-colour mode, which decoding picks when c0 <= c1; equal
    // endpoints stay in that mode.
    if (transparent) {
        if (c0 > c1)
            std::swap(c0, c1);
    } else if (c0 < c1) {
        std::swap(c0, c1);
    } else if (c0 == c1) {
        // One colour: four-colour mode needs c0 > c1, so every index points at c0.
        if (c1 > 0)
            --c1;
        else
            ++c0;
    }
    // Without transparency c0 > c1 holds here in every case, so this palette is the four-colour
    // one DecodeColourBlock builds for any of the three formats.
    std::uint32_t palette[4];
    ColourPalette(c0, c1, true, palette);
    std::uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        int best = 0;
        if (transparent && (in[i] >> 24) < 128) {
            best = 3;
        } else {
            // In three-colour mode entry 3 is transparent black, reserved for the transparent
            // texels. Ties keep the lower index.
            const int candidates = transparent ? 3 : 4;
            int bestDistance = ColourDistance(in[i], palette[0]);
            for (int k = 1; k < candidates; ++k) {
                const int d = ColourDistance(in[i], palette[k]);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = k;
                }
            }
        }
        bits |= std::uint32_t(best) << (2 * i);
    }
    WriteRaw(block, 2, c0);
    WriteRaw(block + 2, 2, c1);
    WriteRaw(block + 4, 4, bits);
}

void EncodeBlock(int format, const std::uint32_t in[16], std::uint8_t* block)
{
    if (format == FormatDXT1) {
        EncodeColourBlock(in, true, block);
        return;
    }
    EncodeColourBlock(in, false, block + 8);
    if (format == FormatDXT3) {
        // Cleared first because the nibbles are ORed in.
        std::memset(block, 0, 8);
        for (int i = 0; i < 16; ++i)
            block[i / 2] |= std::uint8_t(Reduce(in[i] >> 24, 4) << (4 * (i & 1)));
        return;
    }
    // a0 is the block's highest alpha and a1 its lowest, so any variation selects the eight-level
    // palette. When all alphas are equal every index stays 0, which decodes to a0 exactly.
    std::uint8_t a0 = 0, a1 = 255;
    for (int i = 0; i < 16; ++i) {
        a0 = std::max<std::uint8_t>(a0, std::uint8_t(in[i] >> 24));
        a1 = std::min<std::uint8_t>(a1, std::uint8_t(in[i] >> 24));
    }
    std::uint64_t bits = 0;
    if (a0 > a1) {
        std::uint32_t palette[8];
        AlphaPalette(a0, a1, palette);
        for (int i = 0; i < 16; ++i) {
            const int a = int(in[i] >> 24);
            int best = 0;
            // Nearest level by absolute difference; ties keep the lower index.
            for (int k = 1; k < 8; ++k)
                if (std::abs(int(palette[k]) - a) < std::abs(int(palette[best]) - a))
                    best = k;
            bits |= std::uint64_t(best) << (3 * i);
        }
    }
    block[0] = a0;
    block[1] = a1;
    for (int i = 0; i < 6; ++i)
        block[2 + i] = std::uint8_t(bits >> (8 * i));
}

} // namespace

// 0 for unlisted formats. Pixel-format callers divide this by 8 for bytes per pixel; block formats
// get their row sizes from BlockBytes instead.
int BitsPerPixel(int format)
{
    switch (format) {
    case FormatR8G8B8: return 24;
    case FormatA8R8G8B8: case FormatX8R8G8B8: case FormatA2B10G10R10: case FormatX8L8V8U8:
    case FormatQ8W8V8U8: case FormatV16U16: case FormatA2W10V10U10: case FormatYUY2: case FormatUYVY:
        return 32;
    case FormatR5G6B5: case FormatX1R5G5B5: case FormatA1R5G5B5: case FormatA4R4G4B4: case FormatA8R3G3B2:
    case FormatX4R4G4B4: case FormatA8L8: case FormatV8U8: case FormatL6V5U5:
        return 16;
    case FormatR3G3B2: case FormatA8: case FormatP8: case FormatL8: case FormatA4L4:
        return 8;
    case FormatDXT1: case FormatDXT3: case FormatDXT5:
        return 4;
    default:
        return 0;
    }
}

bool IsBlockCompressed(int format)
{
    return format == FormatDXT1 || format == FormatDXT3 || format == FormatDXT5;
}

int BlockBytes(int format)
{
    // 8 bytes a block for DXT1, 16 for DXT3 and DXT5, 0 for other formats.
    return format == FormatDXT1 ? 8 : (IsBlockCompressed(format) ? 16 : 0);
}

bool HasAlpha(int format)
{
    // DXT1 is not listed, though its three-colour mode can hold transparent texels.
    switch (format) {
    case FormatA8R8G8B8: case FormatA1R5G5B5: case FormatA4R4G4B4: case FormatA8L8: case FormatA8:
    case FormatDXT3: case FormatDXT5:
        return true;
    default:
        return false;
    }
}

// YUY2 and UYVY have sizes here but no conversion, so they are refused.
bool CanConvert(int format)
{
    Packing p;
    return IsBlockCompressed(format) || PackingOf(format, p);
}

std::uint32_t RowPitch(int format, int width)
{
    // One row of 4 x 4 blocks, at least one: a DXT1 level 10 wide takes 3 blocks, 24 bytes.
    if (IsBlockCompressed(format))
        return std::uint32_t(std::max(1, (width + 3) / 4) * BlockBytes(format));
    // YUV formats hold two pixels in four bytes; every other format has whole bytes per pixel.
    if (format == FormatYUY2 || format == FormatUYVY)
        return std::uint32_t(((width + 1) / 2) * 4);
    return std::uint32_t(width * (BitsPerPixel(format) / 8));
}

std::uint32_t RowCount(int format, int height)
{
    // Rows of blocks for DXT formats: height 10 gives 3, and height 0 still gives 1.
    return IsBlockCompressed(format) ? std::uint32_t(std::max(1, (height + 3) / 4)) : std::uint32_t(height);
}

std::size_t LevelSize(int format, int width, int height)
{
    return std::size_t(RowPitch(format, width)) * RowCount(format, height);
}

// Dimensions halve, clamped at 1, until both are 1: 8 x 2 goes 4 x 1, 2 x 1, 1 x 1, four levels.
int FullChainLevels(int width, int height)
{
    int levels = 1;
    while (width > 1 || height > 1) {
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        ++levels;
    }
    return levels;
}

// out receives width x height pixels packed row after row; source rows lie pitch bytes apart.
void DecodeImage(int format, const std::uint8_t* source, std::size_t pitch, int width, int height,
                 std::uint32_t* out)
{
    if (IsBlockCompressed(format)) {
        const int blockBytes = BlockBytes(format);
        // Texels past the right or bottom edge are decoded and dropped: width 5 takes two block
        // columns, the second giving only column 4.
        for (int by = 0; by < (height + 3) / 4; ++by)
            for (int bx = 0; bx < (width + 3) / 4; ++bx) {
                std::uint32_t texels[16];
                DecodeBlock(format, source + by * pitch + bx * blockBytes, texels);
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 4; ++x) {
                        const int px = bx * 4 + x, py = by * 4 + y;
                        if (px < width && py < height)
                            out[py * width + px] = texels[y * 4 + x];
                    }
            }
        return;
    }
    // The formats of back buffers, render targets and movie frames, a channel at a time in
    // loops the compiler can widen; the same values as the general path.
    if (format == FormatA8R8G8B8 || format == FormatX8R8G8B8) {
        // X8R8G8B8 reads as opaque whatever its fourth byte holds.
        const std::uint32_t opaque = format == FormatX8R8G8B8 ? 0xFF000000u : 0;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = source + y * pitch;
            std::uint32_t* to = out + std::size_t(y) * width;
            for (int x = 0; x < width; ++x)
                to[x] = (std::uint32_t(row[4 * x]) | std::uint32_t(row[4 * x + 1]) << 8 |
                         std::uint32_t(row[4 * x + 2]) << 16 | std::uint32_t(row[4 * x + 3]) << 24) | opaque;
        }
        return;
    }
    if (format == FormatR5G6B5) {
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = source + y * pitch;
            std::uint32_t* to = out + std::size_t(y) * width;
            for (int x = 0; x < width; ++x) {
                const std::uint32_t v = std::uint32_t(row[2 * x]) | std::uint32_t(row[2 * x + 1]) << 8;
                // r << 3 | r >> 2 and g << 2 | g >> 4 are Expand for 5 and 6 bits written out.
                const std::uint32_t r = v >> 11, g = (v >> 5) & 0x3F, b = v & 0x1F;
                to[x] = 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
            }
        }
        return;
    }
    if (format == FormatR8G8B8) {
#if defined(__x86_64__)
        // Asked once per call, not per row.
        const bool shuffles = __builtin_cpu_supports("ssse3");
#endif
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = source + y * pitch;
            std::uint32_t* to = out + std::size_t(y) * width;
            int x = 0;
#if defined(__x86_64__)
            if (shuffles)
                x = WidenRunsOf24Bits(row, width, to);
#endif
            // A pixel a load: four bytes, the fourth (the next pixel's blue) replaced by alpha. The
            // row's last pixel is read byte by byte, so nothing past the row is touched.
            if constexpr (std::endian::native == std::endian::little)
                for (; x + 1 < width; ++x) {
                    std::uint32_t v;
                    std::memcpy(&v, row + 3 * x, 4);
                    to[x] = v | 0xFF000000u;
                }
            for (; x < width; ++x)
                to[x] = 0xFF000000u | std::uint32_t(row[3 * x]) | std::uint32_t(row[3 * x + 1]) << 8 |
                        std::uint32_t(row[3 * x + 2]) << 16;
        }
        return;
    }
    Packing p;
    if (!PackingOf(format, p)) {
        // A format with no packing decodes to opaque black.
        std::fill(out, out + std::size_t(width) * height, 0xFF000000u);
        return;
    }
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = source + y * pitch;
        for (int x = 0; x < width; ++x)
            out[y * width + x] = DecodePacked(p, ReadRaw(row + x * p.bytes, p.bytes));
    }
}

// pixels are width x height, packed row after row; destination rows lie pitch bytes apart, rows of
// blocks for DXT formats. A format with no packing leaves the destination unwritten.
void EncodeImage(int format, const std::uint32_t* pixels, int width, int height, std::uint8_t* destination,
                 std::size_t pitch)
{
    if (IsBlockCompressed(format)) {
        const int blockBytes = BlockBytes(format);
        for (int by = 0; by < (height + 3) / 4; ++by)
            for (int bx = 0; bx < (width + 3) / 4; ++bx) {
                std::uint32_t texels[16];
                // Texels beyond the image repeat its edge so they do not pull the endpoints.
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 4; ++x) {
                        // Width 5: the second block column covers x 4 to 7, and every one of them
                        // reads column 4.
                        const int px = std::min(bx * 4 + x, width - 1), py = std::min(by * 4 + y, height - 1);
                        texels[y * 4 + x] = pixels[py * width + px];
                    }
                EncodeBlock(format, texels, destination + by * pitch + bx * blockBytes);
            }
        return;
    }
    if (format == FormatA8R8G8B8 || format == FormatX8R8G8B8) {
        const std::uint32_t opaque = format == FormatX8R8G8B8 ? 0xFF000000u : 0; // unused bits are ones
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = destination + y * pitch;
            const std::uint32_t* from = pixels + std::size_t(y) * width;
            for (int x = 0; x < width; ++x) {
                const std::uint32_t v = from[x] | opaque;
                row[4 * x] = std::uint8_t(v);
                row[4 * x + 1] = std::uint8_t(v >> 8);
                row[4 * x + 2] = std::uint8_t(v >> 16);
                row[4 * x + 3] = std::uint8_t(v >> 24);
            }
        }
        return;
    }
    if (format == FormatR5G6B5 || format == FormatA4R4G4B4) {
        const bool alpha = format == FormatA4R4G4B4;
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = destination + y * pitch;
            const std::uint32_t* from = pixels + std::size_t(y) * width;
            int x = 0;
            // Runs of eight on little-endian machines, the rest through the scalar encoders: width
            // 19 takes two runs and three single pixels.
            if constexpr (std::endian::native == std::endian::little)
                for (; x + kSixteenBitRun <= width; x += kSixteenBitRun) {
                    std::uint16_t raw[kSixteenBitRun];
                    if (alpha)
                        EncodeRun4444(from + x, raw);
                    else
                        EncodeRun565(from + x, raw);
                    std::memcpy(row + 2 * x, raw, sizeof raw);
                }
            for (; x < width; ++x) {
                const std::uint32_t raw = alpha ? Encode4444(from[x]) : Encode565(from[x]);
                row[2 * x] = std::uint8_t(raw);
                row[2 * x + 1] = std::uint8_t(raw >> 8);
            }
        }
        return;
    }
    if (format == FormatR8G8B8) {
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = destination + y * pitch;
            const std::uint32_t* from = pixels + std::size_t(y) * width;
            int x = 0;
            // A pixel a store: its fourth byte lands on the next pixel's blue, written next; the
            // row's last pixel is written byte by byte, so nothing past the row is touched.
            if constexpr (std::endian::native == std::endian::little)
                for (; x + 1 < width; ++x)
                    std::memcpy(row + 3 * x, &from[x], 4);
            for (; x < width; ++x) {
                const std::uint32_t v = from[x];
                row[3 * x] = std::uint8_t(v);
                row[3 * x + 1] = std::uint8_t(v >> 8);
                row[3 * x + 2] = std::uint8_t(v >> 16);
            }
        }
        return;
    }
    Packing p;
    if (!PackingOf(format, p))
        return;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = destination + y * pitch;
        for (int x = 0; x < width; ++x)
            WriteRaw(row + x * p.bytes, p.bytes, EncodePacked(p, pixels[y * width + x]));
    }
}

// Depths in the order alpha, red, green, blue, with luminance carried in the red slot. False,
// outputs untouched, for DXT and unlisted formats.
bool ChannelDepths(int format, int bits[4], bool& luminance)
{
    Packing p;
    if (IsBlockCompressed(format) || !PackingOf(format, p))
        return false;
    bits[0] = p.aBits;
    bits[1] = p.rBits;
    bits[2] = p.gBits;
    bits[3] = p.bBits;
    luminance = p.luminance;
    return true;
}

} // namespace platform::gpu
