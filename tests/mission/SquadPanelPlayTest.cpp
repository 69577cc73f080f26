// The squad panel in the real program on the demo mission: each member's row shows his own face
// (drawn live from his head), the item in his hands and his order: the H key a player presses turns
// the following icon into the holding one, the J key marks held fire.
#include "tests/mission/DemoProgramFixture.h"
#include "tests/support/FramePixels.h"

#include "characters/player/Player.h"
#include "items/Item.h"
#include "mission/drawing/Hud.h"
#include "mission/rules/Squad.h"
#include "renderer/Device.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The demo data's order icons and item icons (flat colours).
constexpr std::uint32_t PanelFollowBlue = 0x3070C0u;
constexpr std::uint32_t PanelHoldGold = 0xC8B45Au;
constexpr std::uint32_t PanelHoldFireOrange = 0xE08020u;
constexpr std::uint32_t PanelRifleBlack = 0x202020u;
constexpr std::uint32_t PanelSniperBrown = 0x3A3020u;

class SquadPanelPlayTest : public DemoProgramFixture {
protected:
    SquadPanelPlayTest() { commandLine = "-win -w 640 -h 480 -nosound -skipmenu -straightin -map Maps/Demo/Demo.mis"; }

    std::vector<std::uint32_t> Frame()
    {
        play.Turn();
        frame = ReadFrame(application->GetDevice());
        width = application->GetDevice()->GetTargetWidth();
        return frame;
    }

    std::uint32_t At(int x, int y) const { return frame[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }

    // The share of the square's pixels (half-size round (x, y)) within the tolerance of the colour.
    float Share(int x, int y, int half, std::uint32_t colour, int tolerance = 50) const
    {
        int near = 0, all = 0;
        for (int dy = -half; dy <= half; ++dy)
            for (int dx = -half; dx <= half; ++dx, ++all)
                near += Near(At(x + dx, y + dy), colour, tolerance) ? 1 : 0;
        return float(near) / float(all);
    }

    static int Difference(std::uint32_t a, std::uint32_t b)
    {
        int sum = 0;
        for (int shift = 0; shift < 24; shift += 8)
            sum += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        return sum;
    }

    // Row geometry of the panel (member index i): order icon, portrait and item columns.
    int RowTop(int i) const { return Hud::PanelTop + i * Hud::PanelRowHeight; }
    int StateX() const { return width - Hud::PanelIconWidth; }
    int PortraitX() const { return StateX() - Hud::PanelPortraitWidth; }
    int ItemX() const { return PortraitX() - Hud::PanelGap - Hud::PanelItemWidth; }

    std::vector<std::uint32_t> frame;
    int width = 0;
};

TEST_F(SquadPanelPlayTest, EachMemberShowsHisOwnFaceAndTheItemInHisHands)
{
    play.Turn(30);
    Squad* squad = play.mission->roster.localSquad;
    ASSERT_NE(squad, nullptr);
    ASSERT_EQ(squad->GetMemberCount(), 2);
    Frame();
    const std::uint32_t itemColours[2] = {PanelRifleBlack, PanelSniperBrown};
    std::uint32_t faces[2] = {};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("member " + std::to_string(i));
        Sprite* portrait = play.mission->hud.portraits.Get(i);
        ASSERT_NE(portrait, nullptr);
        EXPECT_EQ(std::string(portrait->material.texture[0]->GetName()), "GuyPic" + std::to_string(i));
        // The head stands out of the portrait's backdrop: its centre column differs from the
        // corner.
        const int x = PortraitX(), y = RowTop(i);
        const std::uint32_t corner = At(x + 2, y + 2);
        int best = 0;
        for (int dy = 8; dy < 28; ++dy) {
            const int difference = Difference(At(x + 16, y + dy), corner);
            if (difference > best)
                best = difference, faces[i] = At(x + 16, y + dy);
        }
        EXPECT_GT(best, 40) << std::hex << "corner " << corner;
        // The held item's icon, its flat colour filling the column's edge.
        Item* held = dynamic_cast<Item*>(squad->GetMember(i)->GetHeldItem());
        ASSERT_NE(held, nullptr);
        EXPECT_GT(Share(ItemX() + 3, y + 16, 2, itemColours[i]), 0.8f) << held->name << std::hex << " " << At(ItemX() + 3, y + 16);
    }
    // Each soldier his own picture: the demo's two soldiers wear different clothes.
    EXPECT_GT(Difference(faces[0], faces[1]), 40) << std::hex << faces[0] << " " << faces[1];

    // Seen through his own eyes (V), the leader keeps his body out of the scene but not out of
    // his portrait.
    Player* leader = play.Leader();
    ASSERT_NE(leader, nullptr);
    const int viewMode = leader->viewMode;
    play.Tap(SDL_SCANCODE_V, 5);
    ASSERT_NE(leader->viewMode, viewMode);
    ASSERT_EQ(leader->viewMode, 0);
    Frame();
    const int x = PortraitX(), y = RowTop(0);
    const std::uint32_t corner = At(x + 2, y + 2);
    int best = 0;
    for (int dy = 8; dy < 28; ++dy)
        best = std::max(best, Difference(At(x + 16, y + dy), corner));
    EXPECT_GT(best, 40) << std::hex << "corner " << corner;
}

// The orders as a player gives them, in turn, and what the mate's row shows after each: the order
// icon (its upper left quarter) and the held-fire mark (in its lower right quarter).
struct PanelOrderStep {
    SDL_Scancode key; // SDL_SCANCODE_UNKNOWN: none, as the mission starts
    int order;
    int fireMode;
    std::uint32_t orderColour;
    bool holdFireMark;
};

constexpr PanelOrderStep kPanelOrderSteps[] = {
    {SDL_SCANCODE_UNKNOWN, OrderFollow, FireAtWill, PanelFollowBlue, false},
    {SDL_SCANCODE_H, OrderHoldPosition, FireAtWill, PanelHoldGold, false},
    {SDL_SCANCODE_F, OrderFollow, FireAtWill, PanelFollowBlue, false},
    {SDL_SCANCODE_J, OrderFollow, HoldFire, PanelFollowBlue, true},
    {SDL_SCANCODE_G, OrderFollow, FireAtWill, PanelFollowBlue, false},
};

TEST_F(SquadPanelPlayTest, AMateOrderedToHoldOrToHoldFireShowsItsIcon)
{
    play.Turn(30);
    Player* mate = play.mission->roster.localSquad->GetMember(1);
    for (const PanelOrderStep& step : kPanelOrderSteps) {
        SCOPED_TRACE(SDL_GetScancodeName(step.key));
        if (step.key != SDL_SCANCODE_UNKNOWN)
            play.Tap(step.key, 5);
        ASSERT_EQ(mate->order, step.order);
        ASSERT_EQ(mate->fireMode, step.fireMode);
        Frame();
        const int x = StateX(), y = RowTop(1);
        EXPECT_GT(Share(x + 8, y + 8, 3, step.orderColour, 60), 0.8f);
        EXPECT_EQ(Share(x + 8, y + 8, 3, step.orderColour == PanelHoldGold ? PanelFollowBlue : PanelHoldGold, 60), 0.0f);
        if (step.holdFireMark)
            EXPECT_GT(Share(x + 24, y + 24, 3, PanelHoldFireOrange, 60), 0.8f);
        else
            EXPECT_EQ(Share(x + 24, y + 24, 3, PanelHoldFireOrange, 60), 0.0f);
    }
}

} // namespace

namespace {

// "Change Formation" (Y) as a player presses it: the chooser opens on the formation the squad
// walks in, steps on with each press and closes past the last; opened again afterwards it shows
// the squad's formation once more, and letting it run out changes nothing.
TEST_F(SquadPanelPlayTest, TheFormationChooserOpensOnTheSquadsFormation)
{
    play.Turn(10);
    MissionState& mission = *play.mission;
    ASSERT_GE(mission.hud.formationIconCount, 2);
    const int walking = mission.hud.currentFormation;
    play.Tap(SDL_SCANCODE_Y);
    EXPECT_GT(mission.controls.formationDisplay, 0.0f);
    EXPECT_EQ(mission.controls.formationDisplayIndex, walking);
    for (int press = 0; press <= mission.hud.formationIconCount && mission.controls.formationDisplay > 0.0f; ++press)
        play.Tap(SDL_SCANCODE_Y);
    ASSERT_EQ(mission.controls.formationDisplay, 0.0f);
    EXPECT_EQ(mission.hud.currentFormation, walking);

    play.Tap(SDL_SCANCODE_Y);
    EXPECT_EQ(mission.controls.formationDisplayIndex, walking);
    play.Turn(90); // the chooser runs out
    EXPECT_LE(mission.controls.formationDisplay, 0.0f);
    EXPECT_EQ(mission.hud.currentFormation, walking);
}

} // namespace
