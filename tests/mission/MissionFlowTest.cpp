// The screens around a mission in the real program, driven by pushed key and mouse events: Esc
// opens the escape menu over the running game, its buttons lead to the save, load and options
// screens and back, and a won or lost mission ends on the debriefing with its statistics.
#include "app/program/ScreenTable.h"
#include "tests/mission/DemoProgramFixture.h"
#include "tests/support/FramePixels.h"

#include "app/framework/Application.h"
#include "app/program/Program.h"
#include "app/framework/ImageButton.h"
#include "app/framework/Options.h"
#include "app/framework/TextLabel.h"
#include "app/framework/Widget.h"
#include "app/options/OptionsScreen.h"
#include "menus/flow/Debrief.h"
#include "menus/flow/EscMenu.h"
#include "menus/saves/Load.h"
#include "menus/saves/Save.h"
#include "mission/MissionState.h"
#include "renderer/Device.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// The colours of the generated art the probes look for.
constexpr std::uint32_t PlateFace = 0x1F2A1Cu;
constexpr std::uint32_t ButtonFace = 0x4A5E3Au;
constexpr std::uint32_t TitleBar = 0x1F2A1Cu;

class MissionFlowTest : public DemoProgramFixture {
protected:
    MissionFlowTest() { commandLine = "-win -w 800 -h 600 -nosound -skipmenu -straightin -map Maps/Demo/Demo.mis"; }

    void SetUp() override
    {
        DemoProgramFixture::SetUp();
        if (HasFatalFailure())
            return;
        mission = Program().mission;
        play.Turn(5);
    }

    void TearDown() override
    {
        DemoProgramFixture::TearDown();
    }

    void Tap(SDL_Scancode scancode)
    {
        play.PushKey(scancode, true);
        play.Turn();
        play.PushKey(scancode, false);
        play.Turn();
    }

    // A left click in the middle of the widget, the pointer moved there first.
    void Click(const Widget* widget)
    {
        ASSERT_NE(widget, nullptr);
        const int x = widget->x + widget->width / 2, y = widget->y + widget->height / 2;
        SDL_Window* window = Program().window->GetSdlWindow();
        scriptedinput::PushMotion(window, x, y, 0, 0);
        play.Turn();
        scriptedinput::PushButton(window, SDL_BUTTON_LEFT, true, x, y);
        play.Turn();
        scriptedinput::PushButton(window, SDL_BUTTON_LEFT, false, x, y);
        play.Turn();
    }

    std::uint32_t PixelAt(int x, int y)
    {
        Device* device = application->GetDevice();
        const std::vector<std::uint32_t> frame = ReadFrame(device);
        const std::size_t at = std::size_t(y) * std::size_t(device->GetTargetWidth()) + std::size_t(x);
        return at < frame.size() ? frame[at] : 0xFFFFFFFFu;
    }

    std::string LastNotice() const
    {
        const auto& notices = application->GetNotices();
        return notices.empty() ? std::string() : notices.back().text;
    }

    MissionState* mission = nullptr;
};

TEST_F(MissionFlowTest, EscapeOpensTheMenuOverTheRunningGameAndItsButtonsLeadOnAndBack)
{
    Tap(SDL_SCANCODE_ESCAPE);
    EscMenu* menu = Screens().Get<EscMenu>();
    ASSERT_EQ(application->GetState(), menu);
    EXPECT_FALSE(mission->match.IsPaused()) << "the menu quiets the game's sounds only";
    const struct {
        int button;
        bool shown;
    } row[] = {{EscMenu::Resume, true},        {EscMenu::TryAgain, true}, {EscMenu::LoadButton, true},
               {EscMenu::SaveButton, true},    {EscMenu::OptionsButton, true}, {EscMenu::Exit, true},
               {EscMenu::Equip, false}};
    for (const auto& button : row)
        EXPECT_EQ(menu->GetButton(button.button) != nullptr, button.shown) << button.button;
    // One row, centred at the top, Resume first and Exit last.
    const Widget* first = menu->GetButton(EscMenu::Resume);
    const Widget* last = menu->GetButton(EscMenu::Exit);
    ASSERT_TRUE(first && last);
    EXPECT_LT(first->x, menu->GetButton(EscMenu::TryAgain)->x);
    EXPECT_NEAR((first->x + last->x + last->width) / 2, 400, 1);
    EXPECT_EQ(first->y, 5);
    EXPECT_TRUE(Near(PixelAt(first->x + 4, first->y + 3), PlateFace, 8)) << std::hex << PixelAt(first->x + 4, first->y + 3);

    Click(menu->GetButton(EscMenu::Resume));
    EXPECT_EQ(application->GetState(), mission);
    EXPECT_FALSE(mission->match.IsPaused());

    // Save: a typed name, saved with Enter, and Esc back to the menu.
    Tap(SDL_SCANCODE_ESCAPE);
    Click(menu->GetButton(EscMenu::SaveButton));
    ASSERT_EQ(application->GetState(), Screens().Get<Save>());
    EXPECT_TRUE(mission->match.IsPaused());
    for (SDL_Scancode key : {SDL_SCANCODE_A, SDL_SCANCODE_L, SDL_SCANCODE_F, SDL_SCANCODE_A, SDL_SCANCODE_1})
        Tap(key);
    EXPECT_EQ(Screens().Get<Save>()->GetName(), "alfa1");
    Tap(SDL_SCANCODE_RETURN);
    EXPECT_EQ(LastNotice(), "Game saved to alfa1");
    EXPECT_EQ(application->GetState(), Screens().Get<Save>());
    Tap(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(application->GetState(), menu);

    // Load and its cancel; Options and Esc; each returns to the menu.
    Click(menu->GetButton(EscMenu::LoadButton));
    ASSERT_EQ(application->GetState(), Screens().Get<Load>());
    Click(Screens().Get<Load>()->GetCancelButton());
    ASSERT_EQ(application->GetState(), menu);
    Click(menu->GetButton(EscMenu::OptionsButton));
    ASSERT_EQ(application->GetState(), Screens().Get<OptionsScreen>());
    Tap(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(application->GetState(), menu);
    EXPECT_FALSE(mission->match.IsPaused());

    // Exit while the mission still runs passes the debriefing by; started from the command line
    // the program then ends.
    Click(menu->GetButton(EscMenu::Exit));
    EXPECT_FALSE(mission->IsLevelPresent());
    EXPECT_TRUE(application->GetQuitFlag());
}

// Fog switched from the options over the running game goes off in the device and in the world at
// once, and stays off when the time of day changes; switched on again, it comes back.
TEST_F(MissionFlowTest, FogSwitchedFromTheEscapeMenusOptionsHoldsForTheWorldToo)
{
    World* world = mission->level.world;
    ASSERT_NE(world, nullptr);
    Device* device = application->GetDevice();
    Tap(SDL_SCANCODE_ESCAPE);
    EscMenu* menu = Screens().Get<EscMenu>();
    ASSERT_EQ(application->GetState(), menu);
    Click(menu->GetButton(EscMenu::OptionsButton));
    OptionsScreen* screen = Screens().Get<OptionsScreen>();
    ASSERT_EQ(application->GetState(), screen);
    Click(screen->GetButton(OptionsScreen::GraphicsButton));
    const Options& options = *Options::Instance();
    if (options.GetOption(Options::Fog) == 0)
        Click(screen->GetOptionTextLabel(Options::Fog)); // start from fog on
    ASSERT_EQ(options.GetOption(Options::Fog), 1);

    Click(screen->GetOptionTextLabel(Options::Fog));
    ASSERT_EQ(options.GetOption(Options::Fog), 0);
    EXPECT_TRUE(world->fogOff);
    EXPECT_FALSE(device->GetFogEnable());
    for (int set = 0; set < 2; ++set) {
        world->SetTimeOfDay(set);
        EXPECT_FALSE(device->GetFogEnable()) << "time of day " << set;
    }

    Click(screen->GetOptionTextLabel(Options::Fog));
    EXPECT_FALSE(world->fogOff);
    Tap(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(application->GetState(), menu);
}

TEST_F(MissionFlowTest, AWonMissionEndsOnTheDebriefingWithTheTimeAndEachMembersCounts)
{
    // The leader fired four shots and hit with three, killing one with a head shot.
    for (int counter : {SquadStatistics::Shots, SquadStatistics::Shots, SquadStatistics::Shots, SquadStatistics::Shots,
                        SquadStatistics::Hits, SquadStatistics::Hits, SquadStatistics::Hits, SquadStatistics::Kills,
                        SquadStatistics::HeadShots})
        mission->roster.statistics.Count(counter, 0);
    mission->match.SetGameClock(125.7f);
    mission->SetMissionResult(MissionResult::Won);
    play.Turn();
    Tap(SDL_SCANCODE_ESCAPE);
    Debrief* debrief = Screens().Get<Debrief>();
    ASSERT_EQ(application->GetState(), debrief);
    const DebriefStatistics& statistics = debrief->GetStatistics();
    EXPECT_EQ(statistics.TimeText(), "Time: 2 minutes 5 seconds");
    ASSERT_EQ(statistics.members.size(), 2u);
    EXPECT_EQ(statistics.members[0].name, "Sgt. Harlan Voss");
    EXPECT_EQ(statistics.members[0].kills, 1);
    EXPECT_EQ(statistics.members[0].headShots, 1);
    EXPECT_EQ(statistics.members[0].HitPercentage(), 75);
    EXPECT_EQ(statistics.members[1].HitPercentage(), 0);
    ASSERT_FALSE(debrief->GetOutcomeLines().empty());
    EXPECT_EQ(debrief->GetOutcomeLines()[0].rfind("The valley is scouted", 0), 0u) << debrief->GetOutcomeLines()[0];
    EXPECT_EQ(debrief->GetMusic(), "Sound/Music/VictoryDebrief01.ogg");

    play.Turn();
    EXPECT_TRUE(Near(PixelAt(400, 20), TitleBar, 8)) << std::hex << PixelAt(400, 20);
    const ImageButton* next = debrief->GetContinueButton();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->x, 362);
    EXPECT_EQ(next->y, 561);
    EXPECT_TRUE(Near(PixelAt(next->x + 4, next->y + 4), ButtonFace, 8)) << std::hex << PixelAt(next->x + 4, next->y + 4);
    Click(next);
    EXPECT_TRUE(application->GetQuitFlag());
}

TEST_F(MissionFlowTest, ALostMissionLeftByTheEscapeMenuEndsOnTheDebriefingWithTheLossText)
{
    mission->SetMissionResult(MissionResult::Lost);
    play.Turn();
    Tap(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(application->GetState(), Screens().Get<EscMenu>());
    Screens().Get<EscMenu>()->Press(EscMenu::Exit);
    Debrief* debrief = Screens().Get<Debrief>();
    ASSERT_EQ(application->GetState(), debrief);
    ASSERT_FALSE(debrief->GetOutcomeLines().empty());
    EXPECT_EQ(debrief->GetOutcomeLines()[0].rfind("The patrol did not come back", 0), 0u) << debrief->GetOutcomeLines()[0];
    EXPECT_EQ(debrief->GetMusic(), "Sound/Music/FailDebrief01.ogg");
    EXPECT_TRUE(debrief->GetVoiceOver().empty());
    Tap(SDL_SCANCODE_RETURN);
    EXPECT_TRUE(application->GetQuitFlag());
}

} // namespace
