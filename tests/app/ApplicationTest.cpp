// The Application's screen switching, its event dispatch and per-frame input poll, and the
// notices, chat lines and player slots it keeps.
#include "AppFixture.h"

#include "app/framework/Options.h"
#include "app/program/InputStartup.h"
#include "app/program/ScreenTable.h"
#include "campaign/CampaignState.h"
#include "engine/core/q3DError.h"
#include "media/InputSystem.h"
#include "menus/flow/EscMenu.h"
#include "mission/MissionState.h"
#include "multiplayer/PlayerSlot.h"
#include "tests/platform/input/InputEvents.h"

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace inputevents;

namespace {

// Shared record of every Screen call in order, each entry "name event"; it is a global, so SetUp
// clears it and each test compares only what its own steps logged.
std::vector<std::string> journal;

// A screen that writes down what happens to it and can be told to fail.
class Screen : public GameState {
public:
    explicit Screen(std::string name) : name(std::move(name)) {}

    // Logs before it may throw, so a failed entry still shows in the journal; otherwise it returns
    // enterResult, which SetState hands back to its caller.
    int Enter() override
    {
        journal.push_back(name + " enter");
        if (failEnter)
            throw q3DError("%s can't load its art", name.c_str());
        return enterResult;
    }
    // Logs before failLeave throws; the fixed 7 differs from every enterResult used here, so a
    // test can tell that SetState(nullptr) returned Leave's value.
    int Leave() override
    {
        journal.push_back(name + " leave");
        if (failLeave)
            throw q3DError("%s can't let go", name.c_str());
        return 7;
    }
    void Update() override { journal.push_back(name + " update"); }
    void Draw() override { journal.push_back(name + " draw"); }
    int GetSaveKind() const override { return saveKind; }
    void KeyDown(int code) override { journal.push_back(name + " down " + std::to_string(code)); }
    void KeyUp(int code) override { journal.push_back(name + " up " + std::to_string(code)); }
    void MouseDown(int button, int x, int y, bool twice) override
    {
        // The twice flag is logged as "double-press", which shows whether the Application judged
        // the press to be the second of a double click.
        journal.push_back(name + (twice ? " double-press " : " press ") + Where(button, x, y));
    }
    // The float argument is dropped; only the button and position are logged.
    void MouseUp(int button, int x, int y, float) override { journal.push_back(name + " release " + Where(button, x, y)); }
    // A move carries no button, so Where gets 0, giving entries such as "move 0 10,20".
    void MouseMove(int x, int y) override { journal.push_back(name + " move " + Where(0, x, y)); }
    void MouseDoubleClick(int button, int x, int y) override
    {
        journal.push_back(name + " double " + Where(button, x, y));
    }
    void MouseWheel(bool down, int x, int y) override
    {
        // Only the direction is logged; the position is dropped.
        journal.push_back(name + (down ? " wheel down" : " wheel up"));
    }

    std::string name;
    // Returned by Enter, and so by SetState when switching to this screen; it defaults to 0.
    int enterResult = 0;
    // Reported by GetSaveKind; -1 by default, which is not the waypoint-selection kind.
    int saveKind = -1;
    bool failEnter = false;
    bool failLeave = false;

private:
    // Formats "button x,y": button 0 at 10,20 gives "0 10,20".
    static std::string Where(int button, int x, int y)
    {
        return std::to_string(button) + " " + std::to_string(x) + "," + std::to_string(y);
    }
};

using Journal = std::vector<std::string>;

class ApplicationTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        journal.clear();
        application = Application::Instance();
    }

    void TearDown() override
    {
        // Switches to no screen before the fixture's own first and second are destroyed, so the
        // Application is not left on a screen that is about to go.
        Application::Instance()->SetState(nullptr);
        AppTest::TearDown();
    }

    Application* application = nullptr;
    Screen first{"first"}, second{"second"};
};

} // namespace

TEST_F(ApplicationTest, SwitchingLeavesTheOldScreenAndEntersTheNew)
{
    // 5 differs from first's default 0, so the second SetState's result can only come from
    // second's Enter.
    second.enterResult = 5;
    EXPECT_EQ(application->SetState(&first), 0);
    EXPECT_EQ(application->SetState(&second), 5);
    EXPECT_EQ(application->GetState(), &second);
    EXPECT_EQ(application->GetPreviousState(), &first);
    // The old screen's Leave runs before the new screen's Enter.
    EXPECT_EQ(journal, (Journal{"first enter", "first leave", "second enter"}));
    // Leaving for nothing gives what the old screen's Leave returned.
    EXPECT_EQ(application->SetState(nullptr), 7);
    EXPECT_EQ(application->GetState(), nullptr);
    // A plain switch to nothing does not ask the program to quit.
    EXPECT_FALSE(application->GetQuitFlag());
}

TEST_F(ApplicationTest, AnErrorFromEnterOrLeaveQuitsWithItsText)
{
    OpenDevice();
    // Each row gives which steps throw, the exit message expected, and the journal from the switch
    // to second only: a failing Enter is followed by that screen's Leave, while a failing Leave of
    // first is tried twice and second never enters.
    const struct {
        const char* what;
        bool firstFailsLeave, secondFailsEnter, secondFailsLeave;
        const char* message;
        Journal expected;
    } cases[] = {
        {"enter", false, true, false, "second can't load its art", {"first leave", "second enter", "second leave"}},
        {"leave", true, false, false, "first can't let go", {"first leave", "first leave"}},
        {"enter, then leave on the way out", false, true, true, "second can't load its art",
         {"first leave", "second enter", "second leave"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        DestroyLongLivedObjects();
        application = Application::Instance();
        application->SetDevice(device);
        first.failLeave = false;
        application->SetState(&first);
        // The failure flags are set only after first has been entered, so only the switch to
        // second can fail.
        first.failLeave = row.firstFailsLeave;
        second.failEnter = row.secondFailsEnter;
        second.failLeave = row.secondFailsLeave;
        journal.clear();

        EXPECT_FALSE(application->EndsOnError());
        // A failed switch returns -1, whichever step threw.
        EXPECT_EQ(application->SetState(&second), -1);
        EXPECT_EQ(journal, row.expected);
        EXPECT_TRUE(application->GetQuitFlag());
        EXPECT_TRUE(application->EndsOnError());
        // In the third row, second's Leave also throws, but the message kept is still the one from
        // the failing Enter.
        EXPECT_STREQ(application->GetExitMessage(), row.message);
        EXPECT_EQ(application->GetState(), nullptr);
        // The message is also written to the log.
        EXPECT_NE(Log().find(row.message), std::string::npos);
    }
    // Reset so that TearDown's SetState(nullptr) and later tests meet no failing screen.
    first.failLeave = second.failEnter = second.failLeave = false;
}

// The game counts itself in a menu on the nine screens that stand over or around a mission, not
// on the front end's other screens.
TEST_F(ApplicationTest, InMenuOnlyOnTheScreensAroundAMission)
{
    const std::vector<ScreenId> inMenu = {ScreenId::EscMenu, ScreenId::Debrief,       ScreenId::Briefing,
                                          ScreenId::PlayerConfig, ScreenId::Bio,     ScreenId::OptionsScreen,
                                          ScreenId::BriefingArt,  ScreenId::Load,    ScreenId::Save};
    // Walks every id below Count, so each id must have a screen in the table and be either listed
    // or not in a menu.
    for (int i = 0; i < int(ScreenId::Count); ++i) {
        const auto id = ScreenId(i);
        GameState* screen = Screens().Screen(id);
        ASSERT_NE(screen, nullptr) << i;
        const bool listed = std::find(inMenu.begin(), inMenu.end(), id) != inMenu.end();
        EXPECT_EQ(int(screen->IsInGameMenu()), int(listed)) << i;
    }
}

TEST_F(ApplicationTest, StateKindFollowsTheCampaignScreensAndIsSavedAsFourBytes)
{
    // With no screen set, the kind is 3.
    EXPECT_EQ(application->GetStateKind(), 3);
    application->SetState(&Campaign());
    EXPECT_EQ(application->GetStateKind(), 1);
    application->SetState(&first);
    // A screen whose saveKind is -1 leaves the kind at 1, the value the campaign screen set.
    EXPECT_EQ(application->GetStateKind(), 1);
    // A screen of the kind the campaign's planning screen saves.
    Screen planning{"planning"};
    planning.saveKind = Application::WaypointSelectionKind;
    application->SetState(&planning);
    EXPECT_EQ(application->GetStateKind(), 0);
    application->SetState(MissionState::Instance());
    EXPECT_EQ(application->GetStateKind(), 2);
    EXPECT_FALSE(application->IsInMenu());
    // IsInMenu follows the current screen: true on the Esc menu, false on the mission and with no
    // screen.
    application->SetState(Screens().Get<EscMenu>());
    EXPECT_TRUE(application->IsInMenu());
    application->SetState(nullptr);
    EXPECT_FALSE(application->IsInMenu());

    std::FILE* file = std::fopen("kind.sav", "w+b");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(application->SaveStateKind(file));
    std::fclose(file);
    // Kind 2 is saved as four bytes, low byte first.
    EXPECT_EQ(ReadBytes("kind.sav"), (std::vector<std::uint8_t>{2, 0, 0, 0}));

    const struct {
        std::vector<std::uint8_t> bytes;
        bool loaded;
        int kind;
    } loads[] = {{{1, 0, 0, 0}, true, 1}, {{9, 0, 0, 0}, false, 2}, {{0, 0}, false, 2}, {{0xFF, 0xFF, 0xFF, 0xFF}, false, 2}};
    for (const auto& row : loads) {
        // Each row starts from the mission state, so a refused load can be seen to keep kind 2.
        application->SetState(MissionState::Instance());
        WriteBytes("kind.sav", row.bytes);
        file = std::fopen("kind.sav", "rb");
        EXPECT_EQ(application->LoadStateKind(file), row.loaded);
        std::fclose(file);
        EXPECT_EQ(application->GetStateKind(), row.kind);
    }
}

TEST_F(ApplicationTest, InjectedKeysAndMouseReachTheCurrentScreen)
{
    application->SetState(&first);
    application->SetState(&second);
    journal.clear();
    // 'W' reaches the screen as its character code, logged as 87.
    application->KeyDown('W');
    application->KeyUp('W');
    application->MouseMove(10, 20);
    application->MouseDown(0, 10, 20);
    application->MouseUp(0, 10, 20);
    // Pressed again at once on the same spot: a double click; a third press is single again.
    application->MouseDown(0, 10, 20);
    application->MouseDown(0, 10, 20);
    // A press of another button at another spot straight after is single as well.
    application->MouseDown(1, 11, 20);
    // Passed through as a separate call, not through the press's double flag.
    application->MouseDoubleClick(1, 3, 4);
    application->MouseWheel(true, 0, 0);
    EXPECT_EQ(journal, (Journal{"second down 87", "second up 87", "second move 0 10,20", "second press 0 10,20",
                                "second release 0 10,20", "second double-press 0 10,20", "second press 0 10,20",
                                "second press 1 11,20", "second double 1 3,4", "second wheel down"}));

    journal.clear();
    // Update and Draw each reach the current screen once, in that order.
    application->Update();
    application->Draw();
    EXPECT_EQ(journal, (Journal{"second update", "second draw"}));
}

TEST_F(ApplicationTest, ThePerFramePollTurnsTheJoystickIntoKeysAndLeavesTheMouseToMessages)
{
    SdlScope sdl;
    VirtualJoystick pad(2, 4);
    // A null argument is accepted; the asserts require an input system and a joystick index of at
    // least 0.
    InputStartup input = StartInputSystem(nullptr);
    ASSERT_NE(input.input, nullptr);
    ASSERT_GE(input.joystick, 0);
    application->SetInputSystem(input.input.get(), input.joystick, input.joystickButtons);
    application->SetState(&first);
    journal.clear();

    // The mouse is the window messages' own: the poll leaves its buttons and wheel alone.
    PushButton(SDL_BUTTON_LEFT, true);
    application->Update();
    PushButton(SDL_BUTTON_LEFT, false);
    PushWheel(-1);
    application->Update();
    pad.SetButton(1, true);
    pad.SetAxis(0, -32768);
    application->Update();
    pad.SetButton(1, false);
    application->Update();
    pad.SetAxis(0, 0);
    application->Update();
    // Takes the input system back out, so later Updates poll nothing.
    application->SetInputSystem(nullptr, -1, 0);

    // The first two frames log only the update. In the joystick frames, the key events come ahead
    // of that frame's update, and the last frame logs only the update.
    EXPECT_EQ(journal, (Journal{"first update", "first update", "first down 256", "first down 263", "first update", "first down 256",
                                "first up 263", "first update", "first update"}));
}

TEST_F(ApplicationTest, NoticesAndChatLinesKeepTheirTime)
{
    application->ShowMessage(-1, "for one frame");
    // A notice whose text comes out empty is not kept, nor is a null text, which leaves two
    // notices.
    application->ShowMessage(5000, "%s", "");
    application->ShowMessage(5000, "%d soldiers", 3);
    application->ShowMessageText(100, nullptr);
    ASSERT_EQ(application->GetNotices().size(), 2u);
    EXPECT_EQ(application->GetNotices().front().text, "for one frame");
    application->Draw();
    ASSERT_EQ(application->GetNotices().size(), 1u);
    EXPECT_EQ(application->GetNotices().front().text, "3 soldiers");

    // Longer texts are cut to the record's 2047 characters.
    application->ShowMessageText(10, std::string(3000, 'x').c_str());
    EXPECT_EQ(application->GetNotices().back().text.size(), 2047u);
    // A format beyond 1792 characters is not used at all.
    application->ShowMessage(10, "%s", std::string(1800, 'y').c_str());
    application->ShowMessage(10, std::string(1793, 'z').c_str());
    EXPECT_EQ(application->GetNotices().size(), 3u);

    application->AddChatLine(1, 1, 1, std::string(200, 'c').c_str());
    application->AddChatLine(1, 0, 0, "hi");
    // An empty chat line is not kept.
    application->AddChatLine(1, 0, 0, "");
    ASSERT_EQ(application->GetChatLines().size(), 2u);
    // "hi", added last, stands at the front with time 2100, while the 200-character line has time
    // 10000.
    EXPECT_EQ(application->GetChatLines().front().text, "hi");
    EXPECT_EQ(application->GetChatLines().front().time, 2100);
    EXPECT_EQ(application->GetChatLines().back().time, 10000);

    application->ShowCenterMessage(1, 1, 1, "", 500);
    // An empty centre message sets no time; it stays 0.
    EXPECT_EQ(application->GetCenterMessageTime(), 0);
    application->ShowCenterMessage(1, 1, 1, "Objective complete", -1);
    EXPECT_STREQ(application->GetCenterMessage(), "Objective complete");
    application->Draw();
    // Unlike a notice, a centre message with time -1 is still -1 after a Draw.
    EXPECT_EQ(application->GetCenterMessageTime(), -1);
}

TEST_F(ApplicationTest, PlayerSlotsAndTheirNames)
{
    // Without the network's table every slot is free.
    application->SetPlayerSlotTable(nullptr);
    // With no table, every slot gives the default name and counts as free, and clearing a slot
    // does nothing.
    EXPECT_STREQ(application->GetPlayerName(0), "Bexal Player");
    EXPECT_FALSE(application->IsPlayerSlotInUse(0));
    application->ClearPlayerSlot(0);

    const auto slots = std::make_shared<PlayerSlots>();
    application->SetPlayerSlotTable(slots);
    EXPECT_STREQ(application->GetPlayerName(0), "Bexal Player");
    PlayerSlot* slot = slots->Get(3);
    ASSERT_NE(slot, nullptr);
    slot->id = {0x0100007F, 4000};
    // A slot with an id but no name still gives the default name.
    EXPECT_STREQ(application->GetPlayerName(3), "Bexal Player");
    std::snprintf(slot->name, sizeof slot->name, "Medic");
    EXPECT_STREQ(application->GetPlayerName(3), "Medic");
    EXPECT_TRUE(application->IsPlayerSlotInUse(3));
    EXPECT_FALSE(application->IsPlayerSlotInUse(4));
    for (int outside : {-1, 32, 1000})
        EXPECT_FALSE(application->IsPlayerSlotInUse(outside));
    // Get(32) returns null, so 32 lies past the table and gets the default name.
    EXPECT_STREQ(application->GetPlayerName(32), "Bexal Player");
    EXPECT_EQ(slots->Get(32), nullptr);

    // The slot number is taken as 16 bits: 65539 is slot 3.
    application->ClearPlayerSlot(65539 + 1);
    EXPECT_TRUE(application->IsPlayerSlotInUse(3));
    application->ClearPlayerSlot(65539);
    EXPECT_FALSE(application->IsPlayerSlotInUse(3));

    slot->id = {0x0200007F, 4001};
    // The unassigned id clears nothing and returns false.
    EXPECT_FALSE(application->ClearPlayerSlotByAddress(platform::net::kUnassignedPlayerId));
    EXPECT_TRUE(application->ClearPlayerSlotByAddress({0x0200007F, 4001}));
    EXPECT_FALSE(application->IsPlayerSlotInUse(3));
    // The slot was already cleared, so the same address now matches nothing.
    EXPECT_FALSE(application->ClearPlayerSlotByAddress({0x0200007F, 4001}));
    application->SetPlayerSlotTable(nullptr);
    // With no table, no address can be cleared.
    EXPECT_FALSE(application->ClearPlayerSlotByAddress({0x0200007F, 4001}));
}
