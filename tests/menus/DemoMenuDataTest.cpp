// The demo data's menu pictures, font and sounds read back from the generated set: what a player
// of the campaign sees and hears is there and says what it should.
#include "tests/menus/DemoDataPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int CountLight(const Picture& picture, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for (int y = y0; y < y1 && y < picture.height; ++y)
        for (int x = x0; x < x1 && x < picture.width; ++x)
            count += LightPixel(picture.At(x, y)) ? 1 : 0;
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

// The fit-out's category tabs are buttons a player can read and hit: each carries its name, and
// from where the screen puts it it ends before the item grid's first row (y 333) begins.
TEST(DemoMenuData, TheFitOutsCategoryTabsCarryTheirNamesAboveTheGrid)
{
    const struct {
        const char* name;
        int top;
    } tabs[] = {{"PrimaryWeapons", 326}, {"SecondaryWeapons", 325}, {"Items", 325}};
    for (const auto& tab : tabs)
        for (const char* state : {"", "O", "D"}) {
            SCOPED_TRACE(std::string(tab.name) + state);
            const Picture picture = ReadTga(std::string("GameData/Menus/PlayerConfig/") + tab.name + state + ".tga");
            ASSERT_GE(picture.height, 7);
            EXPECT_LE(tab.top + picture.height, 333);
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
