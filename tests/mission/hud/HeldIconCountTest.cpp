// The held gun's icon in the HUD's item box carries the ammunition left, so the count changes what
// is drawn inside the icon itself and not only beside the HUD's ammunition picture.
#include "tests/mission/HudFixture.h"

#include "characters/body/Character.h"
#include "engine/sprite/Sprite.h"
#include "items/AutoRifleItem.h"
#include "mission/MissionState.h"
#include "mission/drawing/Hud.h"

#include <gtest/gtest.h>

namespace {

class HeldIconCountTest : public HudFixture {};

} // namespace

TEST_F(HeldIconCountTest, TheRiflesIconShowsItsCartridgesAndMagazines)
{
    MissionState* mission = RunDemoMission();
    Character* controlled = mission->roster.controlledCharacter;
    ASSERT_NE(controlled, nullptr);
    auto* rifle = dynamic_cast<AutoRifleItem*>(controlled->GetHeldItem());
    ASSERT_NE(rifle, nullptr) << "the demo squad's leader holds his rifle";
    Sprite* icon = rifle->GetIcon();
    ASSERT_NE(icon, nullptr);

    // Sets the cartridge count and draws the HUD into a flat frame. It then copies the pixels of
    // the icon's drawn rectangle, whose corner is measured from the frame's right and bottom edges
    // by the item box offsets plus the icon inset; anything past the frame is cut off.
    const auto iconPixels = [&](int cartridges) {
        rifle->cartridges = cartridges;
        const std::vector<std::uint32_t> frame = DrawFlat([&] { mission->DrawHUD(); });
        std::vector<std::uint32_t> inside;
        const int left = frameWidth - Hud::ItemBoxRight + Hud::ItemIconInset;
        const int top = frameHeight - Hud::ItemBoxBottom + Hud::ItemIconInset;
        for (int y = top; y < top + icon->GetDrawnTextureHeight() && y < frameHeight; ++y)
            for (int x = left; x < left + icon->GetDrawnTextureWidth() && x < frameWidth; ++x)
                inside.push_back(At(frame, x, y));
        return inside;
    };
    const std::vector<std::uint32_t> full = iconPixels(rifle->magazineCapacity);
    ASSERT_FALSE(full.empty());
    // Two draws at the full count must match, so the frames can be repeated; a single cartridge
    // must change the pixels inside the icon.
    EXPECT_EQ(iconPixels(rifle->magazineCapacity), full) << "the same count draws the same icon";
    EXPECT_NE(iconPixels(1), full) << "the count inside the icon follows the cartridges";
}
