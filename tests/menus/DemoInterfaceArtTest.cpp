// The demo data's in-game interface pictures read back from the generated set: each of the radial
// menu's eight segments names its order, and each item's HUD picture carries its name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace {

// An uncompressed 32- or 24-bit TGA as 0xAARRGGBB words, rows from the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

Picture ReadTga(const std::string& path)
{
    std::ifstream file(std::string(BEXAL_DATA_DIR) + "/" + path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    Picture picture;
    if (bytes.size() < 18 || bytes[2] != 2)
        return picture;
    picture.width = bytes[12] | bytes[13] << 8;
    picture.height = bytes[14] | bytes[15] << 8;
    const int depth = bytes[16] / 8;
    const bool topDown = (bytes[17] & 0x20) != 0;
    const std::size_t start = 18 + bytes[0];
    if (bytes.size() < start + std::size_t(picture.width * picture.height * depth))
        return Picture{};
    picture.pixels.resize(std::size_t(picture.width * picture.height));
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = &bytes[start + std::size_t((y * picture.width + x) * depth)];
            const std::uint32_t alpha = depth == 4 ? p[3] : 0xFFu;
            const int row = topDown ? y : picture.height - 1 - y;
            picture.pixels[std::size_t(row * picture.width + x)] = alpha << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
        }
    return picture;
}

bool Light(std::uint32_t pixel)
{
    return (pixel >> 24) > 0x80 && ((pixel >> 16) & 0xFF) > 0xC0 && ((pixel >> 8) & 0xFF) > 0xC0;
}

TEST(DemoInterfaceArt, EachRadialSegmentNamesItsOrder)
{
    const Picture menu = ReadTga("GameData/Interface/RadialMenu0.tga");
    ASSERT_EQ(menu.width, 256);
    ASSERT_EQ(menu.height, 256);
    // Inside each segment, clear of its edges (the ring's rims and the spokes between segments),
    // the light pixels are the letters of its label.
    for (int segment = 1; segment <= 8; ++segment) {
        SCOPED_TRACE(segment);
        int letters = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const double dx = x - 127.5, dy = y - 127.5;
                const double r = std::hypot(dx, dy);
                double angle = std::atan2(dy, dx);
                if (angle < 0.0)
                    angle += 2.0 * std::numbers::pi;
                const double middle = (segment - 0.5) * std::numbers::pi / 4.0;
                if (r < 50.0 || r > 115.0 || std::fabs(angle - middle) > std::numbers::pi / 8.0 - 0.1)
                    continue;
                letters += Light(menu.At(x, y));
            }
        EXPECT_GT(letters, 25);
    }
}

TEST(DemoInterfaceArt, ItemPicturesCarryTheirNames)
{
    // A plain colour has no second colour in it; a label does.
    for (const char* path : {"GameData/Items/Grenades/icon.tga", "GameData/Items/Binoculars/icon.tga",
                             "GameData/Items/Charge/icon.tga", "GameData/Items/Radio/icon.tga"}) {
        SCOPED_TRACE(path);
        const Picture icon = ReadTga(path);
        ASSERT_EQ(icon.width, 64);
        int other = 0;
        for (std::uint32_t pixel : icon.pixels)
            other += (pixel & 0xFFFFFFu) != (icon.pixels[0] & 0xFFFFFFu);
        EXPECT_GT(other, 40);
    }
}

} // namespace
