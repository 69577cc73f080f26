/*
 * Exercises the pixel-format helpers: size queries (bits per pixel, row pitch, row count, level
 * size, mip-chain length) and the EncodeImage/DecodeImage pair that converts between 32-bit ARGB
 * pixels and each format's stored bytes. Every conversion test passes an explicit destination or
 * source pitch, so row stepping and the bytes between rows are checked along with per-channel
 * rounding. Packed formats are checked for exact bit layouts and nearest-level rounding, the
 * 24-bit decoder for reads that end at the buffer's end, and the DXT formats for 4x4 block sizing
 * and for flat, two-tone and alpha images surviving compression.
 */
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gpu/PixelFormat.h"
#include "renderer/Device.h"

using namespace platform::gpu;

TEST(PixelFormat, SizesAndPitches)
{
    // Expected bits per pixel, plus row pitch and row count for a 10x10 image; DXT1 rounds 10
    // pixels up to 3 blocks of 8 bytes (24) and 10 rows to 3 block rows, DXT5 uses 16-byte blocks
    // (48), and the unknown format has no pitch but still counts 10 rows.
    struct Case {
        int format, bits, pitchOf10, rowsOf10;
    };
    const Case cases[] = {
        {FormatR8G8B8, 24, 30, 10}, {FormatA8R8G8B8, 32, 40, 10}, {FormatR5G6B5, 16, 20, 10},
        {FormatA8, 8, 10, 10},      {FormatDXT1, 4, 24, 3},        {FormatDXT5, 4, 48, 3},
        {FormatUnknown, 0, 0, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BitsPerPixel(c.format), c.bits) << c.format;
        EXPECT_EQ(RowPitch(c.format, 10), std::uint32_t(c.pitchOf10)) << c.format;
        EXPECT_EQ(RowCount(c.format, 10), std::uint32_t(c.rowsOf10)) << c.format;
    }
    // Even a single pixel occupies a whole 8-byte DXT1 block.
    EXPECT_EQ(LevelSize(FormatDXT1, 1, 1), 8u);
    // The level count follows the longer side down to 1: 1024 halves ten times, giving 11 levels,
    // and 256x4 gives 9 because the 256 side sets the count.
    EXPECT_EQ(FullChainLevels(1024, 1024), 11);
    EXPECT_EQ(FullChainLevels(256, 4), 9);
}

TEST(PixelFormat, PackedFormatsRoundTripTheirOwnValues)
{
    // Each value is exactly representable in its format, so encoding gives the raw bits and
    // decoding gives the ARGB back; for example, pure red in R5G6B5 is 31 << 11 = 0xF800, and
    // 0x88112233 in A4R4G4B4 keeps one nibble a channel, 0x8123.
    struct Case {
        int format;
        std::uint32_t argb;    // decoded value
        std::uint32_t raw;     // encoded bits
    };
    const Case cases[] = {
        {FormatR5G6B5, 0xFFFF0000u, 0xF800},  {FormatR5G6B5, 0xFF00FF00u, 0x07E0},
        {FormatA1R5G5B5, 0xFF0000FFu, 0x801F}, {FormatX1R5G5B5, 0xFFFFFFFFu, 0xFFFF},
        {FormatA4R4G4B4, 0x88112233u, 0x8123}, {FormatX4R4G4B4, 0xFF445566u, 0xF456},
        {FormatA8L8, 0x7F404040u, 0x7F40},     {FormatL8, 0xFF808080u, 0x80},
        {FormatA8, 0x40000000u, 0x40},         {FormatR3G3B2, 0xFFFFFFFFu, 0xFF},
        {FormatX8R8G8B8, 0xFF123456u, 0xFF123456u},
    };
    for (const Case& c : cases) {
        // Four zeroed bytes hold the widest case (X8R8G8B8), and the pitch of 4 fits one pixel of
        // every format here.
        std::uint8_t bytes[4] = {};
        EncodeImage(c.format, &c.argb, 1, 1, bytes, 4);
        std::uint32_t raw = 0;
        // Only the format's own bytes are copied into the low end of raw, so narrower formats
        // compare against their expected values with the rest left zero.
        std::memcpy(&raw, bytes, std::size_t(BitsPerPixel(c.format) / 8));
        EXPECT_EQ(raw, c.raw) << c.format;
        std::uint32_t decoded = 0;
        DecodeImage(c.format, bytes, 4, 1, 1, &decoded);
        EXPECT_EQ(decoded, c.argb) << c.format;
    }
}

TEST(PixelFormat, RowsOfEveryChannelValueKeepTheirNearestLevels)
{
    // One pixel a channel value, each channel a different one, so that a channel read from the
    // wrong place or rounded the wrong way shows; rows of odd length, two rows apart by a pitch.
    constexpr int kWidth = 257;
    // Two rows of 257 pixels: red is the column index (column 256 wraps to 0), green is 7 times it
    // mod 256, blue is 255 minus it; because 7 is odd, green also takes every value once across
    // 256 columns.
    std::vector<std::uint32_t> pixels(2 * kWidth);
    for (int i = 0; i < 2 * kWidth; ++i) {
        const std::uint32_t v = std::uint32_t(i % kWidth) & 0xFF;
        pixels[std::size_t(i)] = 0xFF000000u | v << 16 | ((v * 7) & 0xFF) << 8 | (255 - v);
    }
    struct Case {
        int format;
        int bits[3]; // red, green, blue
    };
    // Bit widths of red, green and blue per format; A4R4G4B4's alpha is not listed here and is
    // checked only through the opaque test below.
    const Case cases[] = {{FormatR8G8B8, {8, 8, 8}}, {FormatR5G6B5, {5, 6, 5}}, {FormatX8R8G8B8, {8, 8, 8}},
                          {FormatA4R4G4B4, {4, 4, 4}}};
    for (const Case& c : cases) {
        // The pitch is 4 bytes wider than a packed row and the buffer is prefilled with 0xAB, so
        // any write into the gap after the first row is caught.
        const std::size_t pitch = RowPitch(c.format, kWidth) + 4;
        std::vector<std::uint8_t> bytes(2 * pitch, 0xAB);
        EncodeImage(c.format, pixels.data(), kWidth, 2, bytes.data(), pitch);
        for (std::size_t at = RowPitch(c.format, kWidth); at < pitch; ++at) // the gap between rows stays
            EXPECT_EQ(bytes[at], 0xAB) << c.format << " " << at;
        std::vector<std::uint32_t> decoded(pixels.size());
        DecodeImage(c.format, bytes.data(), pitch, kWidth, 2, decoded.data());
        for (std::size_t i = 0; i < pixels.size(); ++i)
            for (int channel = 0; channel < 3; ++channel) {
                const int shift = 16 - 8 * channel;
                const int in = int(pixels[i] >> shift & 0xFF), out = int(decoded[i] >> shift & 0xFF);
                // Within half a step of the channel's levels (and exact at 8 bits).
                const int top = (1 << c.bits[channel]) - 1;
                // Both sides are scaled by the level count, allowing 127 + top; at 5 bits (top 31)
                // that lets in and out differ by up to 5.
                EXPECT_LE(std::abs(in * top - out * top), 255 / 2 + top) << c.format << " " << i << " " << channel;
                if (c.bits[channel] == 8) {
                    EXPECT_EQ(in, out) << c.format << " " << i << " " << channel;
                }
            }
        // The first decoded pixel must be opaque even for formats without alpha, and for A4R4G4B4
        // the stored nibble 0xF must widen back to 0xFF.
        EXPECT_EQ(decoded[0] >> 24, 0xFFu) << c.format;
    }
}

TEST(PixelFormat, TwentyFourBitRowsWidenAlikeAtEveryLength)
{
    // Rows shorter than, equal to and a little past the runs the widening takes at a time, in a
    // buffer that ends where the last row does, so a read past it shows under the sanitizers.
    for (int width = 1; width <= 21; ++width) {
        constexpr int kHeight = 2;
        // One spare byte per row makes each row start off the packed width.
        const std::size_t pitch = RowPitch(FormatR8G8B8, width) + 1;
        // The buffer ends exactly at the last pixel of the last row, without its spare byte.
        std::vector<std::uint8_t> bytes(pitch * (kHeight - 1) + std::size_t(3 * width));
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = std::uint8_t(i * 37 + 11);
        std::vector<std::uint32_t> decoded(std::size_t(width) * kHeight);
        DecodeImage(FormatR8G8B8, bytes.data(), pitch, width, kHeight, decoded.data());
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = bytes.data() + std::size_t(y) * pitch + std::size_t(3 * x);
                // Stored bytes run blue, green, red, and the decoder supplies opaque alpha.
                const std::uint32_t expected = 0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
                EXPECT_EQ(decoded[std::size_t(y * width + x)], expected) << width << " " << x << " " << y;
            }
    }
}

TEST(PixelFormat, SixteenBitEncodersTakeEachChannelsNearestLevel)
{
    // Every channel value in every channel, in rows long enough for whole runs and a ragged end;
    // ties between two levels go to the lower.
    constexpr int kWidth = 259;
    std::vector<std::uint32_t> pixels(kWidth);
    for (int i = 0; i < kWidth; ++i) {
        const std::uint32_t v = std::uint32_t(i) & 0xFF;
        // Alpha, red, green and blue are 255-v, v, 7v+0 and 13v+5 mod 256; each multiplier is odd,
        // so every channel sees all 256 values in the first 256 pixels, and pixels 256 to 258
        // repeat the first three.
        pixels[std::size_t(i)] = (255 - v) << 24 | v << 16 | ((v * 7) & 0xFF) << 8 | ((v * 13 + 5) & 0xFF);
    }
    // Rounds value*top/255 to the nearest level with a threshold of 127; at 5 bits value 4 gives
    // (124+127)/255 = 0, value 5 gives (155+127)/255 = 1, and 255 gives 31.
    const auto nearest = [](std::uint32_t value, int bits) {
        const std::uint32_t top = (1u << bits) - 1;
        return (value * top + 127) / 255;
    };
    struct Case {
        int format;
        // A zero width marks a channel the format lacks, so R5G6B5 contributes no alpha; shifts
        // place each level in the 16-bit word.
        int bits[4];   // alpha, red, green, blue
        int shifts[4];
    };
    const Case cases[] = {{FormatR5G6B5, {0, 5, 6, 5}, {0, 11, 5, 0}}, {FormatA4R4G4B4, {4, 4, 4, 4}, {12, 8, 4, 0}}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes(2 * kWidth);
        EncodeImage(c.format, pixels.data(), kWidth, 1, bytes.data(), bytes.size());
        for (int i = 0; i < kWidth; ++i) {
            std::uint32_t expected = 0;
            for (int channel = 0; channel < 4; ++channel)
                if (c.bits[channel])
                    expected |= nearest(pixels[std::size_t(i)] >> (24 - 8 * channel) & 0xFF, c.bits[channel])
                                << c.shifts[channel];
            // The two stored bytes are read low byte first.
            const std::uint32_t raw = std::uint32_t(bytes[std::size_t(2 * i)]) | std::uint32_t(bytes[std::size_t(2 * i + 1)]) << 8;
            // ASSERT stops at the first wrong pixel instead of reporting the rest of the row.
            ASSERT_EQ(raw, expected) << c.format << " " << i;
        }
    }
}

TEST(PixelFormat, DxtBlocksRoundTripFlatAndTwoToneColours)
{
    for (int format : {FormatDXT1, FormatDXT3, FormatDXT5}) {
        // An 8x4 image is two 4x4 blocks, left one red and right one blue; each block is one flat
        // colour, so it must come back exactly.
        std::vector<std::uint32_t> pixels(8 * 4);
        for (int i = 0; i < 32; ++i)
            pixels[std::size_t(i)] = (i % 8) < 4 ? 0xFFFF0000u : 0xFF0000FFu;
        // LevelSize covers both blocks, and the 8-pixel row pitch is one row of two blocks.
        std::vector<std::uint8_t> blocks(LevelSize(format, 8, 4));
        EncodeImage(format, pixels.data(), 8, 4, blocks.data(), RowPitch(format, 8));
        std::vector<std::uint32_t> back(32);
        DecodeImage(format, blocks.data(), RowPitch(format, 8), 8, 4, back.data());
        EXPECT_EQ(back, pixels) << format;
    }
    // DXT1 keeps one-bit transparency; DXT5 interpolates alpha.
    std::vector<std::uint32_t> holes(16, 0xFF00FF00u);
    holes[5] = 0x00000000u;
    // Sixteen bytes fit a DXT5 block; the DXT1 calls use only the first 8, as their pitch says.
    std::uint8_t block[16];
    EncodeImage(FormatDXT1, holes.data(), 4, 4, block, 8);
    std::vector<std::uint32_t> back(16);
    DecodeImage(FormatDXT1, block, 8, 4, 4, back.data());
    EXPECT_EQ(back[5] >> 24, 0u);
    EXPECT_EQ(back[0], 0xFF00FF00u);
    std::vector<std::uint32_t> ramp(16);
    for (int i = 0; i < 16; ++i)
        ramp[std::size_t(i)] = (std::uint32_t(i * 17) << 24) | 0x00808080u;
    EncodeImage(FormatDXT5, ramp.data(), 4, 4, block, 16);
    DecodeImage(FormatDXT5, block, 16, 4, 4, back.data());
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(int(back[std::size_t(i)] >> 24), i * 17, 19) << i;
}
