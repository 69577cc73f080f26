// The HUD of the running demo mission, drawn for real and read back: its marks at their places at
// 800 x 600 and at 1024 x 768, a tolerant golden image, the timers it runs, and the texts and
// rules of the scoreboard and the command help.

#include "tests/mission/FixedRole.h"
#include "tests/mission/HudFixture.h"

#include "app/framework/Application.h"
#include "characters/objects/CarriedItem.h"
#include "characters/body/Character.h"
#include "characters/level/NoLevel.h"
#include "characters/level/RunningLevel.h"
#include "characters/player/Player.h"
#include "engine/camera/Camera.h"
#include "engine/font/BitmapFont.h"
#include "engine/sprite/Sprite.h"
#include "items/Item.h"
#include "mission/drawing/Hud.h"
#include "mission/drawing/HudCommandHelp.h"
#include "mission/drawing/Scoreboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The health bar's green and the squad panel's path-follow icon's blue as ColourNear looks for
// them; the tests compare with a tolerance of 60 per channel, so shading and blending of the drawn
// sprites still match.
constexpr std::uint32_t HealthGreen = 0x30A030u;
constexpr std::uint32_t PathFollowBlue = 0x3070C0u;

// Runs each TEST_P once per render size given at the instantiation below (800 x 600 and 1024 x
// 768); SetUp opens the device at that size rather than the fixture's 800 x 600, and SetUpAt also
// sets the options' resolution index from the width so the level load keeps that mode.
class HudTest : public HudFixture, public testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override { SetUpAt(GetParam().first, GetParam().second); }
};

namespace {

// The formations the level sends to the host.
class FormationSends : public NoLevel {
public:
    // Each outgoing record is tried as a FormationRecord; a record of another kind decodes to
    // nothing and is ignored, so only formation changes are kept, as (soldier, formation) in the
    // order they went, the soldier narrowed to 16 bits as the record carries it.
    void SendEncoded(const protocol::EncodedRecord& encoded, protocol::Direction) override
    {
        if (auto record = protocol::DecodeOutgoing<protocol::FormationRecord>(encoded))
            sent.emplace_back(std::int16_t(record->soldier), record->formation);
    }
    std::vector<std::pair<int, int>> sent;
};

// The items the level tells the host a character took in hand, with what it held when the
// message went.
class SelectSends : public NoLevel {
public:
    // Keeps a reference to the character, which must outlive this object; its held item is read
    // only when a message goes.
    explicit SelectSends(const Character& character) : character(character) {}
    void SendEncoded(const protocol::EncodedRecord& encoded, protocol::Direction) override
    {
        // Only SelectItemRecords are kept, and the character's held item is read at the moment of
        // sending, which lets a test tell whether the message left before or after the selection
        // changed the hands.
        if (auto record = protocol::DecodeOutgoing<protocol::SelectItemRecord>(encoded))
            sent.push_back({std::int16_t(record->character), std::int16_t(record->item), character.GetHeldItem()});
    }
    // One selection message: character and item ids from the record, and the item in hand when it
    // was sent.
    struct Sent {
        int character, item;
        const CarriedItem* heldThen;
    };
    const Character& character;
    std::vector<Sent> sent;
};

} // namespace

// A network game's player who takes the pending item tells the host first, so that what taking it
// sends (a laid charge's direction) follows the selection there; alone he tells nobody.
TEST_P(HudTest, APendingItemTakenInANetworkGameIsToldToTheHostBeforeItIsSelected)
{
    MissionState* mission = RunDemoMission();
    Character* leader = mission->roster.controlledCharacter;
    ASSERT_NE(leader, nullptr) << Log();
    // Both roles run on the same mission, single player first; the first pass changes the held
    // item, so the second pass looks for its own item against what is held then.
    for (const NetworkRole role : {NetworkRole::SinglePlayer, NetworkRole::Client}) {
        SCOPED_TRACE(int(role));
        // The first weapon in the inventory that is neither held nor an explosive: an explosive
        // taken into the hands is laid at once, which would send more than the selection.
        CarriedItem* other = nullptr;
        for (CarriedItem* item : leader->GetInventory())
            if (!other && item != leader->GetHeldItem() && item->IsWeapon() && !item->IsExplosive())
                other = item;
        ASSERT_NE(other, nullptr);
        const CarriedItem* before = leader->GetHeldItem();
        SelectSends sends(*leader);
        // The level built from these services sends through sends and reports the fixed role, so
        // the item panel sees a network client or a single player as the loop chooses.
        FixedRole playing(role);
        RunningLevel recording(RunningLevel::Services{.network = &sends, .role = &playing});
        mission->controls.pendingItem = other;
        // With no display time and no delay left, the one 10 ms run of the panel commits the
        // pending item at once.
        mission->controls.pendingItemDisplayTime = 0;
        mission->controls.pendingItemDelay = 0;
        mission->RunItemPanel(10);
        EXPECT_EQ(leader->GetHeldItem(), other);
        // Alone the item is still taken, but nothing at all is sent.
        if (role == NetworkRole::SinglePlayer) {
            EXPECT_TRUE(sends.sent.empty());
            continue;
        }
        ASSERT_EQ(sends.sent.size(), 1u);
        EXPECT_EQ(sends.sent[0].character, leader->GetID());
        EXPECT_EQ(sends.sent[0].item, other->GetID());
        // Had the selection been made first, heldThen would already be the new item rather than
        // the one held before.
        EXPECT_EQ(sends.sent[0].heldThen, before) << "the selection was told after it was made";
    }
}

TEST_P(HudTest, TheHudsMarksStandWhereTheLayoutPutsThem)
{
    MissionState* mission = RunDemoMission();
    ASSERT_NE(mission->roster.controlledCharacter, nullptr) << Log();
    ASSERT_NE(mission->hud.overheadMap, nullptr);
    const int w = frameWidth, h = frameHeight;
    Character* leader = mission->roster.controlledCharacter;
    // Accuracy distance 1 gives 0 and 0.25 gives 30 (see AccuracyMarksEdgesAndIncomingFire); 0.5
    // sits between them at 20 pixels.
    leader->steadiness = 0.5f; // the marks stand 20 pixels off the centre
    // DrawFlat clears to black and draws only the HUD, so any colour found below comes from the
    // HUD and not the world.
    const std::vector<std::uint32_t> frame = DrawFlat([&] { mission->DrawHUD(); });
    ASSERT_EQ(frame.size(), std::size_t(w * h));
    // Setting BEXAL_DUMP_HUD to a path prefix writes this frame as <prefix>-<width>.tga for
    // looking at; the checks below do not depend on it.
    if (std::getenv("BEXAL_DUMP_HUD")) {
        TgaImage image(w, h);
        for (int i = 0; i < w * h; ++i)
            image.pixels[std::size_t(i)] = 0xFF000000u | frame[std::size_t(i)];
        WriteBytes(std::string(std::getenv("BEXAL_DUMP_HUD")) + "-" + std::to_string(w) + ".tga", WriteTga(image, 24));
    }

    // Health bar at (69, h - 32), the squad panel's state icons down the right edge.
    EXPECT_TRUE(ColourNear(frame, 69 + 20, h - 32 + 12, 2, HealthGreen, 60));
    // The icon column starts 34 pixels in from the right edge; +16 looks at an icon's middle,
    // first in the top row at PanelTop and then one PanelRowHeight lower in the second row.
    EXPECT_TRUE(ColourNear(frame, w - 34 + 16, Hud::PanelTop + 16, 3, PathFollowBlue, 60));
    EXPECT_TRUE(ColourNear(frame, w - 34 + 16, Hud::PanelTop + Hud::PanelRowHeight + 16, 3, PathFollowBlue, 60));
    // Accuracy marks: above, below and beside the centre, 20 pixels out; nothing at the centre.
    EXPECT_TRUE(ColourNear(frame, w / 2, h / 2 - 24, 1, 0xFF0000u, 120));
    // The mark beside the centre, on the right, at the same 24 pixels out as the one above.
    EXPECT_TRUE(ColourNear(frame, w / 2 + 24, h / 2, 1, 0xFF0000u, 120));
    // A 7 x 7 square round the centre must hold no red at all, so the marks really stand apart.
    EXPECT_FALSE(ColourNear(frame, w / 2, h / 2, 3, 0xFF0000u, 120));
    // The compass at the bottom left, its view arrow pointing the camera's way.
    EXPECT_TRUE(ColourNear(frame, 5 + 64 + 60, h - 5 - 64, 1, 0xE6DEC2u, 30)); // the ring, east point
}

// The golden image needs a frame that is the same on every run: full steadiness puts the accuracy
// marks at distance 0, and the camera is turned to the identity rotation so the compass's view
// arrow always points the same way.
TEST_P(HudTest, TheHudMatchesItsGoldenImage)
{
    MissionState* mission = RunDemoMission();
    ASSERT_NE(mission->roster.controlledCharacter, nullptr) << Log();
    mission->roster.controlledCharacter->steadiness = 1.0f;
    mission->level.camera->rotation = Matrix3();
    mission->level.camera->UpdateTransform(0.0f);
    const std::vector<std::uint32_t> frame = DrawFlat([&] { mission->DrawHUD(); });
    // One golden file per width, hud-800.tga and hud-1024.tga; ExpectGolden writes it and skips
    // when it is missing.
    ExpectGolden(frame, ("hud-" + std::to_string(frameWidth) + ".tga").c_str());
}

TEST_P(HudTest, OnlyANetworkGameShowsTheScoreboardAndTheHelpListsWhatTheMachineMayUse)
{
    MissionState* mission = RunDemoMission();
    ASSERT_NE(mission->roster.controlledCharacter, nullptr) << Log();
    // The HUD as it stands, to compare the later frames against pixel by pixel.
    const std::vector<std::uint32_t> plain = DrawFlat([&] { mission->DrawHUD(); });
    mission->controls.scoreboardShown = true;
    // Turning the scoreboard on in a single mission must leave every pixel unchanged.
    EXPECT_EQ(DrawFlat([&] { mission->DrawHUD(); }), plain) << "a single mission has no scoreboard";

    // The help screen of a single mission: the last three forms, in the small font at 800 and
    // below, in courier above.
    mission->controls.scoreboardShown = false;
    mission->controls.helpShown = true;
    const std::vector<std::uint32_t> help = DrawFlat([&] { mission->DrawHUD(); });
    // The same font choice as the help screen's: ArialSmall up to 800 pixels wide, Courier above.
    BitmapFont* font = Application::Instance()->GetFont(frameWidth <= 800 ? Application::ArialSmall : Application::Courier);
    ASSERT_NE(font, nullptr);
    // lit counts changed pixels in the box of the three single-mission entries, starting at (20,
    // 40), as wide as "/clearchatmessages"; below counts changes in the next three lines, 2 pixels
    // clear of the third, where a fourth entry would stand.
    int lit = 0, below = 0;
    const int lineHeight = font->GetLineHeight();
    for (int y = 40; y < 40 + 3 * lineHeight; ++y)
        for (int x = 20; x < 20 + font->GetTextWidth("/clearchatmessages"); ++x)
            lit += At(help, x, y) != At(plain, x, y);
    for (int y = 40 + 3 * lineHeight + 2; y < 40 + 6 * lineHeight; ++y)
        for (int x = 20; x < 200; ++x)
            below += At(help, x, y) != At(plain, x, y);
    // More than 50 changed pixels means text was drawn; none below means the list stops after
    // three forms.
    EXPECT_GT(lit, 50);
    EXPECT_EQ(below, 0);
}

TEST_P(HudTest, TheFormationChooserAndTheItemPanelCommitWhenTheirTimersRunOut)
{
    MissionState* mission = RunDemoMission();
    Character* leader = mission->roster.controlledCharacter;
    ASSERT_NE(leader, nullptr) << Log();
    ASSERT_GE(mission->hud.formationIconCount, 2);
    Application* application = Application::Instance();

    // Two seconds on the chooser and an index other than the current formation (1 when it is 0,
    // else 0), so that committing visibly changes the formation.
    mission->controls.formationDisplay = 2.0f;
    mission->controls.formationDisplayIndex = mission->hud.currentFormation == 0 ? 1 : 0;
    const int chosen = mission->controls.formationDisplayIndex;
    // After 1.5 of the 2 seconds the chooser is still open (true) and nothing is committed yet.
    EXPECT_TRUE(mission->RunFormationChooser(1.5f));
    EXPECT_NE(mission->hud.currentFormation, chosen);
    // Another 0.6 s passes the 2 seconds: the chooser closes, returns false, and the chosen
    // formation becomes current.
    EXPECT_FALSE(mission->RunFormationChooser(0.6f));
    EXPECT_EQ(mission->hud.currentFormation, chosen);
    // A closed chooser neither reopens nor commits again.
    EXPECT_FALSE(mission->RunFormationChooser(1.0f)) << "closed, it stays closed";
    std::vector<std::string> notices;
    for (const Application::Notice& notice : application->GetNotices())
        notices.push_back(notice.text);
    const std::string name = mission->hud.formationIcons[chosen].name;
    // Exactly one announcement pair, the formation's name and the answer, so the commit happened
    // once.
    EXPECT_EQ(notices, (std::vector<std::string>{name + " formation!", "Sir yes Sir!"}));

    // In a network game the choice goes to the others, named by its place among the formations;
    // a single game sends nothing.
    for (const NetworkRole role : {NetworkRole::SinglePlayer, NetworkRole::Client}) {
        // A fresh recorder per role, so each pass sees only its own sends.
        FormationSends sends;
        RunningLevel recording(RunningLevel::Services{.network = &sends});
        mission->session.SetRole(role);
        // 0.1 s left and a 0.2 s step close the chooser in a single call.
        mission->controls.formationDisplay = 0.1f;
        mission->controls.formationDisplayIndex = mission->hud.currentFormation == 0 ? 1 : 0;
        const int next = mission->controls.formationDisplayIndex;
        EXPECT_FALSE(mission->RunFormationChooser(0.2f));
        // Back to single player, so the rest of the test runs as a single game.
        mission->session.SetRole(NetworkRole::SinglePlayer);
        // A client sends one record, the leader's id with the formation's index; a single game
        // sends none.
        const std::vector<std::pair<int, int>> expected =
            role == NetworkRole::Client ? std::vector<std::pair<int, int>>{{leader->GetID(), next}}
                                        : std::vector<std::pair<int, int>>{};
        EXPECT_EQ(sends.sent, expected);
    }

    // The pending item shows for its display time and is taken when the panel closes on it,
    // before its longer delay has run out, also while the key that chose it is still held.
    const std::vector<CarriedItem*> inventory = leader->GetInventory();
    ASSERT_GE(inventory.size(), 2u);
    // Another weapon: an explosive taken into the hands is laid at once and leaves them again.
    CarriedItem* other = nullptr;
    for (CarriedItem* item : inventory)
        if (!other && item != leader->GetHeldItem() && item->IsWeapon())
            other = item;
    ASSERT_NE(other, nullptr);
    CarriedItem* first = leader->GetHeldItem();
    // Both delays are longer than the 1.5 s display time, the second by far, so the item can only
    // be taken because the panel closed.
    for (int delay : {3000, 1000000}) {
        SCOPED_TRACE(delay);
        // Whichever of the two items is not in hand, so each pass changes what is held.
        CarriedItem* choice = leader->GetHeldItem() == other ? first : other;
        mission->controls.pendingItem = choice;
        mission->controls.pendingItemDisplayTime = 1500;
        mission->controls.pendingItemDelay = delay;
        // After 1000 of the 1500 ms the panel is open, the item waits and the hands are unchanged.
        EXPECT_TRUE(mission->RunItemPanel(1000));
        EXPECT_NE(leader->GetHeldItem(), choice);
        EXPECT_EQ(mission->controls.pendingItem, choice);
        // The remaining 500 ms close the panel: the item is taken, the pending slot cleared and
        // the display time reset to 0.
        EXPECT_FALSE(mission->RunItemPanel(500)) << "the panel has gone after 1.5 s";
        EXPECT_EQ(leader->GetHeldItem(), choice);
        EXPECT_EQ(mission->controls.pendingItem, nullptr);
        EXPECT_EQ(mission->controls.pendingItemDisplayTime, 0);
    }

    // A selection key's item waits while the key is held and is taken the frame after it comes up.
    Character* player = mission->roster.controlledCharacter;
    CarriedItem* secondary = player->GetSecondaryWeapon();
    ASSERT_TRUE(secondary && secondary != player->GetHeldItem());
    mission->PerformAction(40, true);
    // While the key is down the panel stays open and the secondary weapon only waits as the
    // pending item.
    EXPECT_TRUE(mission->RunItemPanel(10));
    EXPECT_EQ(mission->controls.pendingItem, secondary);
    // The key comes up; the next panel run takes the item and clears the pending slot.
    mission->PerformAction(40, false);
    mission->RunItemPanel(10);
    EXPECT_EQ(player->GetHeldItem(), secondary);
    EXPECT_EQ(mission->controls.pendingItem, nullptr);
}

TEST_P(HudTest, TheFormationChooserStandsWholeInTheBottomRightCorner)
{
    MissionState* mission = RunDemoMission();
    ASSERT_NE(mission->roster.controlledCharacter, nullptr) << Log();
    // Finds the HUD sprite whose first texture's name ends with the given file and returns its
    // drawn size; a missing texture or name counts as an empty name, and no match gives (0, 0),
    // which the assertion below turns into a failure.
    const auto spriteSize = [&](const std::string& file) {
        for (const std::unique_ptr<Sprite>& sprite : mission->hud.hudSprites) {
            D3DBitmap* texture = sprite->material.texture[0];
            const std::string name = texture && texture->GetName() ? texture->GetName() : "";
            if (name.size() >= file.size() && name.compare(name.size() - file.size(), file.size(), file) == 0)
                return std::pair{sprite->GetDrawnTextureWidth(), sprite->GetDrawnTextureHeight()};
        }
        return std::pair{0, 0};
    };
    const auto [chooserWidth, chooserHeight] = spriteSize("Interface/formation.tga");
    ASSERT_GT(chooserWidth * chooserHeight, 0);

    // The HUD without the chooser, so every pixel that differs later belongs to the chooser.
    const std::vector<std::uint32_t> plain = DrawFlat([&] { mission->DrawHUD(); });
    // Longer than the chooser's own 2 s: the HUD counts it down by the real time since its last
    // draw, which under the sanitizers on a loaded machine can pass 2 s and hide the chooser.
    mission->controls.formationDisplay = 60.0f;
    const std::vector<std::uint32_t> shown = DrawFlat([&] { mission->DrawHUD(); });
    // Bounding box of all changed pixels, started inverted so that the first changed pixel sets
    // every edge.
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < frameWidth; ++x)
            if (At(shown, x, y) != At(plain, x, y)) {
                left = std::min(left, x), top = std::min(top, y);
                right = std::max(right, x), bottom = std::max(bottom, y);
            }
    // Whole: every edge of the backdrop was drawn inside the frame.
    EXPECT_EQ(right - left + 1, chooserWidth);
    EXPECT_EQ(bottom - top + 1, chooserHeight);
    // 138 pixels in from the right edge, standing on the bottom edge.
    EXPECT_EQ(right, frameWidth - 138 - 1);
    EXPECT_EQ(bottom, frameHeight - 1);
}

TEST_P(HudTest, TheScoreboardDrawsItsRowsAndRulesForAHost)
{
    BitmapFont* courier = Application::Instance()->GetFont(Application::Courier);
    ASSERT_NE(courier, nullptr);
    ScoreboardData data;
    data.serverName = "Valley";
    data.teamCount = 2;
    data.teams = {{1, 1}, {2, 0}};
    for (int slot = 0; slot < 3; ++slot)
        data.rows.push_back({slot, std::string(40, 'W'), slot == 2 ? -1 : 255, slot % 2 + 1, slot, 1, 20});
    // With neither hosting nor connected set, drawing the board changes nothing against an empty
    // frame.
    EXPECT_EQ(DrawFlat([&] { Scoreboard::Draw(device, courier, data); }),
              DrawFlat([] {})) << "neither hosting nor connected: no board";

    // Hosting without being connected is a host without its own client, whose board ends five
    // lines above the bottom (see TheRuleLinesFollowTheSettings).
    data.hosting = true;
    // Rows stand a line height and 4 pixels apart; the name column is cut to the width the render
    // width allows, so nothing of the names reaches past the column's sample text. A short board
    // starts three lines above the screen's middle; a long one starts higher, to end five lines
    // above the bottom on a host without its own client.
    const int lineHeight = courier->GetLineHeight();
    const int rowHeight = lineHeight + 4;
    // Each column is its text's width plus 12 pixels; the team column is as wide as "MIA
    // soldiers", team 0's name, instead of its heading.
    const int idWidth = courier->GetTextWidth("ID") + 12;
    const int nameWidth = courier->GetTextWidth(Scoreboard::NameColumnSample(frameWidth)) + 12;
    int total = idWidth + nameWidth;
    for (const char* heading : {"Lives", "Team", "Kills", "Deaths", "Ping"})
        total += (std::strcmp(heading, "Team") == 0 ? courier->GetTextWidth("MIA soldiers") : courier->GetTextWidth(heading)) + 12;
    // The board is centred: half of what its columns leave of the frame's width lies on each side.
    const int left = (frameWidth - total) / 2;
    const int middleTop = frameHeight / 2 - 3 * lineHeight;
    const int bottom = frameHeight - 5 * lineHeight;
    // Counts non-black pixels in the name column, as wide as "WWW", over one line from y, skipping
    // 2 pixels at its top and bottom.
    const auto nameLit = [&](const std::vector<std::uint32_t>& frame, int y) {
        int lit = 0;
        for (int dy = 2; dy < lineHeight - 2; ++dy)
            for (int x = left + idWidth; x < left + idWidth + courier->GetTextWidth("WWW"); ++x)
                lit += At(frame, x, y + dy) != 0;
        return lit;
    };
    // The rows added for 12 stay in data; the short board is drawn first.
    for (const int rowCount : {3, 12}) {
        SCOPED_TRACE(rowCount);
        while (int(data.rows.size()) < rowCount)
            data.rows.push_back({int(data.rows.size()), std::string(40, 'W'), 3, 1, 0, 0, 20});
        const std::vector<std::uint32_t> frame = DrawFlat([&] { Scoreboard::Draw(device, courier, data); });
        // highest becomes the first lit row from the top, lowest the last; an all-black frame
        // leaves -1 and 0.
        int highest = -1, lowest = 0;
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < frameWidth; ++x)
                if (At(frame, x, y) != 0) {
                    lowest = y;
                    if (highest < 0)
                        highest = y;
                }
        EXPECT_LE(lowest, bottom) << "a host without its own client keeps five lines free";
        if (rowCount == 3) {
            // One pixel of slack above the short board's expected top.
            EXPECT_GE(highest, middleTop - 1);
            for (int row = 0; row < rowCount; ++row)
                EXPECT_GT(nameLit(frame, middleTop + rowHeight * (row + 1)), 10) << "row " << row;
        } else {
            // Its last rule line ends on the board's bottom; its rows start above the short one's.
            EXPECT_GT(lowest, bottom - lineHeight);
            EXPECT_LT(highest, middleTop - rowHeight);
        }
    }
}

TEST_P(HudTest, TheOutcomeCameraTakesTheAccuracyMarksAway)
{
    MissionState* mission = RunDemoMission();
    ASSERT_NE(mission->roster.controlledCharacter, nullptr) << Log();
    // Marks 20 pixels off the centre, seen at 24 above it before the outcome.
    mission->roster.controlledCharacter->steadiness = 0.5f;
    const int w = frameWidth, h = frameHeight;
    EXPECT_TRUE(ColourNear(DrawFlat([&] { mission->DrawHUD(); }), w / 2, h / 2 - 24, 1, 0xFF0000u, 120));
    // One application update after the outcome clears the first two HUD display flags, and with
    // them the marks are gone.
    mission->SetMissionResult(MissionResult::Won);
    Application::Instance()->Update();
    EXPECT_FALSE(mission->hud.hudDisplayFlags[0]);
    EXPECT_FALSE(mission->hud.hudDisplayFlags[1]);
    EXPECT_FALSE(ColourNear(DrawFlat([&] { mission->DrawHUD(); }), w / 2, h / 2 - 24, 1, 0xFF0000u, 120));
}

// Every hit marks the side it came from for the full time, also when it comes from where the last
// one came from; a hit without a direction (the soldier burning) leaves the mark as it stands.
TEST_P(HudTest, EachHitMarksItsSideForTheFullTimeAlsoFromTheLastHitsDirection)
{
    MissionState* mission = RunDemoMission();
    Character* controlled = mission->roster.controlledCharacter;
    ASSERT_NE(controlled, nullptr) << Log();
    constexpr float frame = 0.05f;
    // A fixed 0.05 s per frame makes every draw count the mark's timer down by exactly one frame,
    // whatever real time passes.
    mission->links.frameClock = [] { return frame; };
    const auto draw = [&] { DrawFlat([&] { mission->DrawHUD(); }); };
    // Each hit is followed by one draw, so right after a hit the timer reads the full time less
    // one frame.
    const auto hit = [&](const Vector3& travel) {
        controlled->OnHit(1, controlled->position, travel, nullptr, 0, 0, "Rifle");
        draw();
    };
    draw();
    const Vector3 fromTheSide(1.0f, 0.0f, 0.0f);
    hit(fromTheSide);
    const int side = mission->hud.incomingFireSide;
    // A side of 0 or more means a side is marked; -1 means none.
    ASSERT_GE(side, 0);
    EXPECT_NEAR(mission->hud.incomingFireTimer, Hud::IncomingFireSeconds - frame, 1e-4f);
    // Up to 100 frames, 5 seconds at 0.05 s; the assertion fails if the mark outlasts them.
    for (int i = 0; i < 100 && mission->hud.incomingFireSide >= 0; ++i)
        draw();
    ASSERT_EQ(mission->hud.incomingFireSide, -1) << "the mark has run its time";

    // The same direction again after the mark has gone marks the same side again, for the full
    // time.
    hit(fromTheSide);
    EXPECT_EQ(mission->hud.incomingFireSide, side) << "the second hit from the same direction";
    EXPECT_NEAR(mission->hud.incomingFireTimer, Hud::IncomingFireSeconds - frame, 1e-4f);
    draw();
    // A hit while the mark still shows starts its timer over rather than leaving it.
    hit(fromTheSide);
    EXPECT_NEAR(mission->hud.incomingFireTimer, Hud::IncomingFireSeconds - frame, 1e-4f) << "a hit while marked";

    // A hit without direction neither moves nor restarts the mark: two draws since the last reset
    // leave the full time less two frames.
    hit(Vector3());
    EXPECT_EQ(mission->hud.incomingFireSide, side);
    EXPECT_NEAR(mission->hud.incomingFireTimer, Hud::IncomingFireSeconds - 2.0f * frame, 1e-4f);

    // The mark was the soldier's: the player who takes command of a mate sees none.
    auto* leader = dynamic_cast<Player*>(controlled);
    ASSERT_NE(leader, nullptr);
    // Command passes to squad member 1, and the controlled character changes.
    ASSERT_TRUE(leader->SwitchToSquadMember(1, mission->roster.localSquad, false));
    ASSERT_NE(mission->roster.controlledCharacter, controlled);
    EXPECT_EQ(mission->hud.incomingFireSide, -1);
    EXPECT_EQ(mission->hud.incomingFireTimer, 0.0f);
    // The real frame clock comes back only when no assertion above stopped the test first.
    mission->links.frameClock = nullptr;
}

TEST_P(HudTest, ThePausedMissionShowsItsObjectivesOverTheMap)
{
    MissionState* mission = RunDemoMission();
    ASSERT_NE(mission->hud.overheadMap, nullptr) << Log();
    BitmapFont* courier = Application::Instance()->GetFont(Application::Courier);
    ASSERT_NE(courier, nullptr);
    // The overall objective wrapped at 440 pixels; its line count is the number of breaks plus
    // one.
    const std::string overall = Hud::WrapText(courier, mission->level.definition.overallObjective, 440);
    const int lines = int(std::count(overall.begin(), overall.end(), '\n')) + 1;
    // The map stands below the text and three more lines, 90 pixels down: with a 16-pixel line
    // height and two lines, 16 x 5 + 90 = 170.
    const int top = courier->GetLineHeight() * (lines + 3) + 90;
    const int left = frameWidth / 2 - 64;
    const std::vector<std::uint32_t> frame = DrawFlat([&] { mission->DrawObjectivesScreen(); });
    // The demo map's lake (image pixel 48, 80) under the text; the map was only lent to the screen.
    EXPECT_TRUE(ColourNear(frame, left + 48, top + 80, 1, 0x3070A0u, 30));
    // Once drawn, the map is hidden again and its screen position reset to -1.
    EXPECT_FALSE(mission->hud.overheadMap->shown);
    EXPECT_EQ(mission->hud.overheadMap->screenY, -1);
    // The title, the overall objective and the current objective's line in its yellow.
    int title = 0, current = 0;
    // The title band, from y 50 to 70 within 40 pixels of the centre line.
    for (int y = 50; y < 70; ++y)
        for (int x = frameWidth / 2 - 40; x < frameWidth / 2 + 40; ++x)
            title += At(frame, x, y) != 0;
    // The line right after the overall objective's lines, where the current objective is drawn in
    // yellow.
    for (int y = courier->GetLineHeight() * lines + 90; y < courier->GetLineHeight() * (lines + 1) + 90; ++y)
        for (int x = 20; x < 300; ++x)
            current += Near(At(frame, x, y), 0xB3B300u, 40);
    EXPECT_GT(title, 20);
    EXPECT_GT(current, 20);

    // Drawn from the frame while paused, once the level's fade-in is over.
    mission->hud.screenFade = 0.0f;
    mission->match.SetPaused(true);
    Application::Instance()->Draw();
    EXPECT_TRUE(ColourNear(ReadFrame(device), left + 48, top + 80, 1, 0x3070A0u, 30));
}

namespace {

// A level run as a campaign's mission.
class ActiveCampaign : public NoLevel {
public:
    // Reports a running campaign, so the mission's kind of campaign mission counts.
    bool CampaignActive() override { return true; }
};

} // namespace

TEST_P(HudTest, ACampaignBattleShowsItsGoalWhenPausedAndNamesItsOutcome)
{
    MissionState* mission = RunDemoMission();
    ASSERT_NE(mission->roster.controlledCharacter, nullptr) << Log();
    ASSERT_FALSE(mission->level.definition.objectives.empty());
    // Counts non-black pixels in a band 120 pixels wide round the centre line, between the two
    // rows.
    const auto lit = [&](const std::vector<std::uint32_t>& frame, int top, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = frameWidth / 2 - 60; x < frameWidth / 2 + 60; ++x)
                count += At(frame, x, y) != 0;
        return count;
    };
    mission->match.SetPaused(true);
    {
        // Outside a campaign the kind the last campaign left counts for nothing.
        mission->session.campaignMissionKind = 2;
        EXPECT_TRUE(mission->ObjectivesScreenShown());
        EXPECT_EQ(lit(DrawFlat([&] { mission->DrawBattleGoal(); }), 40, 95), 0);
        EXPECT_STREQ(mission->EndTitle(), "");
    }

    ActiveCampaign campaign;
    // The level's statistics service now says a campaign is active.
    RunningLevel running(RunningLevel::Services{.statistics = &campaign});
    struct Case {
        int kind;
        bool battle, objectivesScreen;
    };
    // Kind 0 is no battle and keeps the objectives screen; kind 1 is a battle that keeps it; kind
    // 2 is a battle that does without it.
    for (const Case& c : {Case{0, false, true}, Case{1, true, true}, Case{2, true, false}}) {
        SCOPED_TRACE(c.kind);
        mission->session.campaignMissionKind = c.kind;
        EXPECT_EQ(mission->ObjectivesScreenShown(), c.objectivesScreen);
        const std::vector<std::uint32_t> frame = DrawFlat([&] { mission->DrawBattleGoal(); });
        // The title at y 50, the goal at y 75.
        if (c.battle) {
            EXPECT_GT(lit(frame, 50, 70), 20);
            EXPECT_GT(lit(frame, 75, 90), 20);
        } else {
            EXPECT_EQ(lit(frame, 40, 95), 0);
        }
    }
    // Unpaused, the battle goal is not drawn.
    mission->match.SetPaused(false);
    EXPECT_EQ(lit(DrawFlat([&] { mission->DrawBattleGoal(); }), 40, 95), 0) << "only over the paused mission";

    // Won: a patrol is evaded while an enemy of it still stands within reach, neutralized once
    // none does.
    mission->SetMissionResult(MissionResult::Won);
    mission->session.campaignMissionKind = 1;
    EXPECT_STREQ(mission->EndTitle(), "PATROL EVADED");
    std::vector<std::pair<Character*, Vector3>> enemies;
    // 6000 units along x from the controlled character takes every enemy out of reach; their
    // places are kept and restored afterwards.
    const Vector3 far(6000.0f, 0.0f, 0.0f);
    for (Character* character : mission->level.characters)
        if (character->kind == Character::EnemyKind) {
            enemies.emplace_back(character, character->position);
            character->position = mission->roster.controlledCharacter->position + far;
        }
    ASSERT_FALSE(enemies.empty());
    // With no enemy within reach the same won patrol reads as neutralized.
    EXPECT_STREQ(mission->EndTitle(), "PATROL NEUTRALIZED");
    for (const auto& [enemy, position] : enemies)
        enemy->position = position;
    // The kind and result go back, so the mission is left running outside any campaign mission
    // kind.
    mission->session.campaignMissionKind = 0;
    mission->SetMissionResult(MissionResult::Running);
}

// Names each run by its mode, as 800x600 and 1024x768.
INSTANTIATE_TEST_SUITE_P(Modes, HudTest, testing::Values(std::pair{800, 600}, std::pair{1024, 768}),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

TEST(HudRulesTest, GameTypesTeamsAndLivesReadAsTheyShould)
{
    const struct {
        int gameType;
        const char* name;
    } types[] = {{0, "Deathmatch"}, {1, "Cooperative"}, {2, "Undefined"}, {3, "Undefined"}, {-1, "Undefined"},
                 {INT_MAX, "Undefined"}};
    for (const auto& t : types)
        EXPECT_STREQ(Scoreboard::GameTypeName(t.gameType), t.name) << t.gameType;

    const struct {
        int team;
        const char* name;
    } teams[] = {{0, "MIA soldiers"}, {1, "1st company"}, {8, "8th company"}, {9, ""}, {-1, ""}, {255, ""}, {INT_MIN, ""}};
    for (const auto& t : teams)
        EXPECT_STREQ(MissionRoster::GetTeamName(t.team), t.name) << t.team;

    EXPECT_EQ(Scoreboard::LivesText(-1), "Spec.");
    EXPECT_EQ(Scoreboard::LivesText(255), "INF");
    EXPECT_EQ(Scoreboard::LivesText(3), "3");

    const struct {
        int width, length;
        std::size_t sample;
    } widths[] = {{640, 15, 15}, {800, 23, 23}, {1024, 24, 33}, {1280, 24, 50}, {1600, 24, 50}};
    for (const auto& w : widths) {
        EXPECT_EQ(Scoreboard::NameLength(w.width), w.length) << w.width;
        EXPECT_EQ(std::strlen(Scoreboard::NameColumnSample(w.width)), w.sample) << w.width;
    }
}

TEST(HudRulesTest, TheRuleLinesFollowTheSettings)
{
    ScoreboardData data;
    data.serverName = "Valley";
    std::vector<std::string> lines = Scoreboard::RuleLines(data);
    // With no limits set, the default board has five rule lines.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "This game has no time limit");
    EXPECT_EQ(lines[1], "This game has no score limit");
    EXPECT_EQ(lines[2], "Games already played on this map: 0.");
    EXPECT_EQ(lines[3], "Server name: Valley");
    EXPECT_EQ(lines[4], "Game mode: Deathmatch");

    data.timeLimitSeconds = 600;
    // 600 - 475.5 leaves 124.5 seconds, shown as 2 minutes and 5 seconds.
    data.gameClockSeconds = 475.5f;
    data.scoreLimit = 20;
    data.gamesPlayed = 1;
    // One game of three played leaves 2 until the map changes.
    data.gamesPerMap = 3;
    data.messageOfTheDay = "Welcome";
    data.mapTitle = "Demo Valley";
    data.gameType = 1;
    lines = Scoreboard::RuleLines(data);
    // Seven lines once a message of the day and a map title are set; the fourth line is not
    // checked here.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Time to next game: 2 minutes, 5 seconds.");
    EXPECT_EQ(lines[1], "Score limit: 20.");
    EXPECT_EQ(lines[2], "Games already played on this map: 1. Games until map change: 2.");
    EXPECT_EQ(lines[4], "Welcome");
    EXPECT_EQ(lines[5], "Playing on Demo Valley");
    EXPECT_EQ(lines[6], "Game mode: Cooperative");

    // A clock past the limit shows 0 minutes and 0 seconds, never a negative time.
    data.gameClockSeconds = 900.0f;
    data.hasTopScore = true;
    data.topScore = 12;
    lines = Scoreboard::RuleLines(data);
    EXPECT_EQ(lines[0], "Time to next game: 0 minutes, 0 seconds.");
    // 20 - 12 leaves 8 points to the limit.
    EXPECT_EQ(lines[1], "Score limit: 20.  Current high score: 12.  8 points away from score limit.");
    data.topScore = 20;
    EXPECT_EQ(Scoreboard::RuleLines(data)[1], "Score limit met.  Current high score: 20.");
    data.gameType = 2;
    EXPECT_EQ(Scoreboard::RuleLines(data).back(), "Game mode: Undefined");
    // A server without a name is the "Unnamed Server" of the host screen.
    data.serverName.clear();
    EXPECT_EQ(Scoreboard::RuleLines(data)[3], "Server name: Unnamed Server");

    // Lines that would pass the bottom are left out, from the last one upwards.
    EXPECT_EQ(Scoreboard::FittingLines(7, 500, 600, 16), 6);
    EXPECT_EQ(Scoreboard::FittingLines(7, 500, 515, 16), 0);
    EXPECT_EQ(Scoreboard::FittingLines(7, 100, 600, 16), 7);

    // The board ends five lines above the bottom on a server that plays alone, three on a host
    // whose own player plays and on a client.
    const struct {
        bool hosting, connected;
        int bottom;
    } machines[] = {{true, false, 600 - 5 * 16}, {true, true, 600 - 3 * 16}, {false, true, 600 - 3 * 16}};
    for (const auto& machine : machines) {
        data.hosting = machine.hosting;
        data.connected = machine.connected;
        EXPECT_EQ(Scoreboard::Bottom(600, 16, data), machine.bottom) << machine.hosting << machine.connected;
    }
}

TEST(HudRulesTest, TheHelpScreenListsTheFormsTheMachineMayUse)
{
    auto forms = [](bool hosting, bool connected) {
        std::vector<std::string> shown;
        for (const CommandHelpEntry& entry : HudCommandHelp::ShownEntries(hosting, connected))
            shown.emplace_back(entry.form);
        return shown;
    };
    const std::vector<std::string> alone = forms(false, false);
    // Alone, only the three forms that need no network are listed.
    EXPECT_EQ(alone, (std::vector<std::string>{"/clearchatmessages", "/loc", "/help"}));
    const std::vector<std::string> client = forms(false, true);
    ASSERT_EQ(client.size(), 12u);
    EXPECT_EQ(client[0], "/tell");
    EXPECT_EQ(client[1], "/ignore <id or name>");
    EXPECT_EQ(client[2], "/team <1-8>");
    EXPECT_EQ(client[8], "/nextmap{yes/no}");
    // A client is never offered kicking by id.
    EXPECT_EQ(std::count(client.begin(), client.end(), "/kickid <ID>"), 0);
    const std::vector<std::string> host = forms(true, false);
    ASSERT_EQ(host.size(), 18u);
    EXPECT_EQ(host[2], "/nextmap");
    EXPECT_EQ(host[14], "/servername <string>");
    // A host that also plays is offered every entry.
    EXPECT_EQ(forms(true, true).size(), std::size_t(HudCommandHelp::EntryCount));
}

TEST(HudRulesTest, AccuracyMarksEdgesAndIncomingFire)
{
    EXPECT_FLOAT_EQ(Hud::AccuracyDistance(1.0f, true), 0.0f);
    EXPECT_FLOAT_EQ(Hud::AccuracyDistance(0.25f, true), 30.0f);
    EXPECT_FLOAT_EQ(Hud::AccuracyDistance(-3.0f, true), 40.0f);
    // The same steadiness gives 30 pixels with true and 10 with false.
    EXPECT_FLOAT_EQ(Hud::AccuracyDistance(0.25f, false), 10.0f);

    const Vector3 north(0.0f, 0.0f, 1.0f);
    const struct {
        Vector3 shot;
        int side;
    } shots[] = {{Vector3(0, 0, -1), 0},  {Vector3(0, 0, 1), 2},   {Vector3(-1, 0, 0), 1},
                 {Vector3(1, 0, 0), 3},   {Vector3(0, -1, 0), -1}, {Vector3(-0.2f, 0, -1), 0}};
    for (const auto& s : shots)
        EXPECT_EQ(Hud::IncomingSide(s.shot, north), s.side) << s.shot.x << ", " << s.shot.z;

    // The rectangle spans -100 to 100 on both axes; 90 units from the centre is close enough to
    // warn and the centre is not.
    const float rectangle[4] = {-100.0f, -100.0f, 100.0f, 100.0f};
    EXPECT_EQ(Hud::EdgeWarning(0.0f, 0.0f, rectangle), nullptr);
    EXPECT_STREQ(Hud::EdgeWarning(-90.0f, 0.0f, rectangle), "Approaching Western area exit");
    EXPECT_STREQ(Hud::EdgeWarning(90.0f, 0.0f, rectangle), "Approaching Eastern area exit");
    EXPECT_STREQ(Hud::EdgeWarning(0.0f, -90.0f, rectangle), "Approaching Southern area exit");
    EXPECT_STREQ(Hud::EdgeWarning(0.0f, 90.0f, rectangle), "Approaching Northern area exit");

    EXPECT_STREQ(Hud::PostureName(Character::Prone), "Prone");
    EXPECT_STREQ(Hud::PostureName(Character::Crouching), "Crouch");
    EXPECT_STREQ(Hud::PostureName(Character::Standing), "Standing");
}

TEST(HudRulesTest, EndTitlesNameTheOutcomeAndTheCampaignsKindOfMission)
{
    struct Case {
        int result;
        bool campaign;
        int kind;
        bool enemyNear;
        const char* title;
    };
    // Each row gives the result, whether a campaign runs, the campaign mission kind, whether an
    // enemy is near and the title expected.
    const Case cases[] = {
        {MissionResult::Running, true, 1, true, ""},
        {MissionResult::Lost, true, 1, true, "MISSION INCOMPLETE"},
        {MissionResult::Escaped, false, 0, false, "ESCAPED FROM AREA"},
        {MissionResult::Surrendered, true, 2, false, "SURRENDERED"},
        {MissionResult::Won, false, 1, true, "MISSION COMPLETE"},
        {MissionResult::Won, true, 0, true, "MISSION OBJECTIVE COMPLETE"},
        {MissionResult::Won, true, 1, true, "PATROL EVADED"},
        {MissionResult::Won, true, 1, false, "PATROL NEUTRALIZED"},
        {MissionResult::Won, true, 2, true, "LANDING ZONE CLEAR"},
        {MissionResult::Won, true, 7, false, "MISSION COMPLETE"},
        {9, false, 0, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(Hud::EndTitle(c.result, c.campaign, c.kind, c.enemyNear), c.title)
            << c.result << " " << c.campaign << " " << c.kind << " " << c.enemyNear;

    const struct {
        int kind;
        const char* title;
        const char* goal;
    } battles[] = {{0, nullptr, nullptr},
                   {1, "AVOID/ELIMINATE PATROL", "Goal: Exit the area or dispatch the patrol."},
                   {2, "CLEAR LANDING ZONE", "Goal: Clear the LZ of hostiles and get to the supply helicopter."},
                   {-1, nullptr, nullptr}};
    for (const auto& b : battles) {
        EXPECT_STREQ(Hud::BattleTitle(b.kind), b.title) << b.kind;
        EXPECT_STREQ(Hud::BattleGoal(b.kind), b.goal) << b.kind;
    }
}

TEST(HudRulesTest, TheExitZoneWaitsForEveryLivingMemberInsideItsRadius)
{
    const Vector3 centre(10.0f, 0.0f, 10.0f);
    struct Case {
        const char* what;
        Vector3 controlled;
        std::vector<Vector3> living;
        bool waits;
    };
    // A radius of 5 round (10, 0, 10): a member exactly 5 away counts as outside, and when the
    // controlled character itself is outside the zone there is nothing to wait for.
    const Case cases[] = {
        {"alone in the zone", centre, {}, false},
        {"all inside", centre, {centre + Vector3(3.0f, 0.0f, 0.0f), centre}, false},
        {"one outside", centre, {centre, centre + Vector3(0.0f, 0.0f, 6.0f)}, true},
        {"one on the edge counts as outside", centre, {centre + Vector3(5.0f, 0.0f, 0.0f)}, true},
        {"the controlled character outside", centre + Vector3(9.0f, 0.0f, 0.0f), {centre + Vector3(9.0f, 0.0f, 0.0f)},
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hud::WaitsForSquadAtExit(c.controlled, c.living, centre, 5.0f), c.waits) << c.what;
}

TEST(HudRulesTest, ItemLabelsOfferTheirActionOnlyWhenNear)
{
    using Offer = Hud::ItemOffer;
    const struct {
        Offer offer;
        bool near;
        const char* label;
    } cases[] = {{Offer::Take, true, "Get M4"},          {Offer::Ammunition, true, "Get M4 Ammo"},
                 {Offer::AmmunitionFull, true, "Ammo Full"}, {Offer::NoAmmunition, true, "M4 (No Ammo)"},
                 {Offer::Swap, true, "Swap with M4"},     {Offer::Nothing, true, "M4"},
                 {Offer::Take, false, "M4"},              {Offer::Swap, false, "M4"}};
    for (const auto& c : cases)
        EXPECT_EQ(Hud::ItemLabel("M4", c.offer, c.near), c.label);
    // A null item name is treated as empty, so the action stands alone.
    EXPECT_EQ(Hud::ItemLabel(nullptr, Offer::Take, true), "Get ");
}

TEST(HudRulesTest, VehicleLabelsOfferTheUseOnlyWhenNear)
{
    const struct {
        const char* name;
        int riders, seats;
        bool near;
        const char* label;
    } cases[] = {{"Demo Tank", 0, 1, true, "Use Demo Tank (0/1)"},
                 {"Demo Tank", 0, 1, false, "Demo Tank (0/1)"},
                 {"Demo Car", 2, 4, true, "Use Demo Car (2/4)"},
                 {nullptr, 0, 4, true, "Use  (0/4)"}};
    for (const auto& c : cases)
        EXPECT_EQ(Hud::VehicleLabel(c.name, c.riders, c.seats, c.near), c.label);
}

// The small mode, 640 x 480, which the options take as resolution index 0.
class HudSmallModeTest : public HudFixture {
protected:
    void SetUp() override { SetUpAt(640, 480); }
};

TEST_F(HudSmallModeTest, BelowSixHundredLinesTheObjectivesMapStandsAtTheTop)
{
    Application::Instance()->SetQuitOnLeave(true);
    // Started without running any frames; drawing the objectives screen alone is enough here.
    MissionState* mission = StartMission();
    ASSERT_NE(mission->hud.overheadMap, nullptr) << Log();
    const std::vector<std::uint32_t> frame = DrawFlat([&] { mission->DrawObjectivesScreen(); });
    ASSERT_EQ(frame.size(), 640u * 480u);
    // Below 600 lines the map stands 5 pixels from the top, centred less 64 pixels; the lake is
    // its image pixel (48, 80).
    EXPECT_TRUE(ColourNear(frame, 320 - 64 + 48, 5 + 80, 1, 0x3070A0u, 30));
}

TEST_F(HudSmallModeTest, WrappedTextBreaksAtTheLastBlankBeforeTheWidth)
{
    BitmapFont* courier = Application::Instance()->GetFont(Application::Courier);
    ASSERT_NE(courier, nullptr);
    const char* text = "Scout the valley, reach the house and the lamp by the road, then wait for the others to come";
    const std::string wrapped = Hud::WrapText(courier, text, 200);
    std::string joined = wrapped;
    // Turning the breaks back into blanks must give the text back unchanged, so wrapping only
    // replaces blanks and loses no character.
    std::replace(joined.begin(), joined.end(), '\n', ' ');
    EXPECT_EQ(joined, text);
    EXPECT_GT(std::count(wrapped.begin(), wrapped.end(), '\n'), 1);
    std::size_t start = 0;
    while (start <= wrapped.size()) {
        // The last line has no break after it; find returns npos, which is clamped to the string's
        // end.
        const std::size_t end = std::min(wrapped.find('\n', start), wrapped.size());
        const std::string line = wrapped.substr(start, end - start);
        EXPECT_LE(courier->GetTextWidth(line.c_str()), 200) << line;
        if (end < wrapped.size()) { // the next word would not have fitted
            // The next word runs from after the break up to the next blank or break, and adding it
            // to the line must pass 200 pixels.
            EXPECT_GT(courier->GetTextWidth((line + " " + wrapped.substr(end + 1, wrapped.find_first_of(" \n", end + 1) - end - 1)).c_str()), 200);
        }
        // Moving past the end of the string ends the loop after the last line.
        start = end + 1;
    }
    // A word wider than the width is left whole, with no break.
    EXPECT_EQ(Hud::WrapText(courier, "Unbreakablewordthatiswiderthanthewidth", 40), "Unbreakablewordthatiswiderthanthewidth");
    // No text at all wraps to an empty string.
    EXPECT_EQ(Hud::WrapText(courier, nullptr, 40), "");
}

} // namespace
