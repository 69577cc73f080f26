// The demo data's menu pictures, font and sounds read back from the generated set: what a player
// of the campaign sees and hears is there and says what it should.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> ReadData(const std::string& path)
{
    std::ifstream file(std::string(BEXAL_DATA_DIR) + "/" + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// An uncompressed 32- or 24-bit TGA as 0xAARRGGBB words, rows from the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

Picture ReadTga(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = ReadData(path);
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
            picture.pixels[std::size_t(row * picture.width + x)] =
                alpha << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
        }
    return picture;
}

bool Light(std::uint32_t pixel)
{
    return (pixel >> 24) > 0x80 && ((pixel >> 16) & 0xFF) > 0xC0 && ((pixel >> 8) & 0xFF) > 0xC0;
}

int CountLight(const Picture& picture, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for (int y = y0; y < y1 && y < picture.height; ++y)
        for (int x = x0; x < x1 && x < picture.width; ++x)
            count += Light(picture.At(x, y)) ? 1 : 0;
    return count;
}

// The tooltip font draws each space from the texels before the middle of its first letter's
// first column, filtered: those columns hold nothing and that first column no ink, or every space
// of every tooltip shows a mark.
TEST(DemoMenuData, TheTooltipFontsSpacesDrawNothing)
{
    const Picture font = ReadTga("GameData/Fonts/tooltip.tga");
    ASSERT_GT(font.width, 10);
    auto strongest = [&](int x) {
        std::uint32_t alpha = 0;
        for (int y = 0; y < font.height; ++y)
            alpha = std::max(alpha, font.At(x, y) >> 24);
        return alpha;
    };
    int first = 0;
    while (first < font.width && strongest(first) == 0)
        ++first;
    EXPECT_GE(first, 2) << "clear columns before the first letter";
    EXPECT_LT(strongest(first), 8u) << "the first letter's first column carries no ink";
}

// The save and load screens carry their title on the overlay; the backdrop under it names
// nothing, so the title shows once.
TEST(DemoMenuData, TheSaveAndLoadScreensShowTheirTitleOnce)
{
    for (const char* screen : {"Save", "Load"}) {
        SCOPED_TRACE(screen);
        const Picture backdrop = ReadTga(std::string("GameData/Menus/") + screen + "/backdrop.tga");
        const Picture overlay = ReadTga(std::string("GameData/Menus/") + screen + "/overlay.tga");
        ASSERT_EQ(backdrop.width, 800);
        ASSERT_EQ(overlay.width, 800);
        EXPECT_EQ(CountLight(backdrop, 0, 0, 800, 48), 0) << "the backdrop's title bar is bare";
        EXPECT_GT(CountLight(overlay, 0, 0, 800, 600), 0) << "the overlay names the screen";
    }
}

// The fit-out's category tabs are buttons a player can read and hit: each carries its name.
TEST(DemoMenuData, TheFitOutsCategoryTabsCarryTheirNames)
{
    for (const char* tab : {"PrimaryWeapons", "SecondaryWeapons", "Items"})
        for (const char* state : {"", "O", "D"}) {
            SCOPED_TRACE(std::string(tab) + state);
            const Picture picture = ReadTga(std::string("GameData/Menus/PlayerConfig/") + tab + state + ".tga");
            ASSERT_GE(picture.height, 12);
            // Past the rim, the face holds letters: pixels of another colour than its own.
            const std::uint32_t face = picture.At(3, picture.height / 2) & 0xFFFFFFu;
            int letters = 0;
            for (int y = 2; y < picture.height - 2; ++y)
                for (int x = 3; x < picture.width - 3; ++x)
                    letters += (picture.At(x, y) & 0xFFFFFFu) != face ? 1 : 0;
            EXPECT_GT(letters, 10);
        }
}

// The campaign's music and the objectives' spoken debriefing, which the game opens by these names.
TEST(DemoMenuData, TheCampaignsMusicAndObjectiveDebriefingAreThere)
{
    for (const char* path : {"Sound/Music/Campaign01.ogg", "Sound/Briefing/Objectives.ogg"}) {
        SCOPED_TRACE(path);
        const std::vector<std::uint8_t> bytes = ReadData(path);
        ASSERT_GE(bytes.size(), 44u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
        EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "WAVE");
        const std::uint32_t rate = bytes[24] | bytes[25] << 8 | bytes[26] << 16 | std::uint32_t(bytes[27]) << 24;
        ASSERT_GT(rate, 0u);
        // At least a second of 16-bit sound.
        EXPECT_GE(bytes.size() - 44, std::size_t(rate) * 2);
        bool audible = false;
        for (std::size_t i = 44; i + 1 < bytes.size() && !audible; i += 2)
            audible = std::abs(std::int16_t(bytes[i] | bytes[i + 1] << 8)) > 1000;
        EXPECT_TRUE(audible);
    }
}

} // namespace
