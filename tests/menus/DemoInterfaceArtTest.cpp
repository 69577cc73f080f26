// The demo data's in-game interface pictures read back from the generated set: each of the radial
// menu's eight segments names its order, and each item's HUD picture carries its name.
#include "tests/menus/DemoDataPicture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace {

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
                letters += LightPixel(menu.At(x, y));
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
