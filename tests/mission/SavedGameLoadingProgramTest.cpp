// Saving and loading the demo mission through the real program's screens, as a player does: the
// save screen of the escape menu writes the game with the time it was saved, and a saved game
// loaded from the escape menu's load screen or from the main menu's shows the loading display, its
// steps in order on a bar that only grows, and leaves no display behind.
#include "tests/mission/DemoProgramFixture.h"

#include "app/framework/Widget.h"
#include "app/program/ScreenTable.h"
#include "menus/flow/EscMenu.h"
#include "menus/front/MainMenu.h"
#include "menus/saves/Load.h"
#include "menus/saves/LoadGame.h"
#include "menus/saves/Save.h"
#include "mission/MissionState.h"
#include "renderer/Device.h"
#include "tests/mission/ScriptedInput.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The saved game's own steps, as its loading display names them.
const std::vector<std::string> savedGameSteps = {
    "Delete Player Data",  "Loading Player Data",  "Loading overhead map",        "Creating Item Data",
    "Loading Enemy Data",  "Loading Item Data",    "Loading Vehicle Data",        "Loading Destroyable Objects",
    "Loading Doors",       "Loading Pull Alarms",  "Loading Triggers",            "Loading Complete"};

class SavedGameLoadingProgramTest : public DemoProgramFixture {
protected:
    SavedGameLoadingProgramTest() { commandLine = "-win -w 800 -h 600 -nosound -skipmenu -straightin -map Maps/Demo/Demo.mis"; }

    void TearDown() override
    {
        if (play.mission)
            play.mission->loading.clock = nullptr;
        DemoProgramFixture::TearDown();
    }

    // One frame the loading display showed: its caption and how far its bar reached.
    struct ShownStep {
        std::string caption;
        float bar = 0.0f;
    };

    // Every step the loading display draws from now on is noted; its clock runs a frame's
    // interval on at each, so each step is shown in a frame of its own.
    void WatchLoadingDisplay()
    {
        shown.clear();
        MissionState* mission = play.mission;
        mission->loading.clock = [this, mission] {
            if (LoadingBackdrop)
                shown.push_back({mission->hud.progressCaption,
                                 float(mission->GetLastProgress()) * mission->hud.progressScale + mission->hud.progressOffset});
            return displayTime += MissionLoading::FrameInterval;
        };
    }

    std::vector<std::string> Captions() const
    {
        std::vector<std::string> captions;
        for (const ShownStep& step : shown)
            captions.push_back(step.caption);
        return captions;
    }

    void ExpectBarNeverShrinks() const
    {
        for (std::size_t i = 1; i < shown.size(); ++i)
            EXPECT_GE(shown[i].bar, shown[i - 1].bar) << shown[i - 1].caption << " to " << shown[i].caption;
        ASSERT_FALSE(shown.empty());
        EXPECT_FLOAT_EQ(shown.back().bar, 100.0f);
    }

    void ExpectDisplayGone() const
    {
        EXPECT_EQ(LoadingBackdrop, nullptr);
        EXPECT_EQ(play.mission->hud.progressBar, nullptr);
        EXPECT_FLOAT_EQ(play.mission->hud.progressScale, 1.0f);
        EXPECT_FLOAT_EQ(play.mission->hud.progressOffset, 0.0f);
    }

    void ClickAt(int x, int y)
    {
        SDL_Window* window = play.window->GetSdlWindow();
        int fromX = 0, fromY = 0;
        SDL_GetMouseState(&fromX, &fromY);
        scriptedinput::PushMotion(window, x, y, x - fromX, y - fromY);
        play.Turn();
        scriptedinput::PushButton(window, SDL_BUTTON_LEFT, true, x, y);
        play.Turn();
        scriptedinput::PushButton(window, SDL_BUTTON_LEFT, false, x, y);
        play.Turn();
    }

    void ClickWidget(const Widget* widget)
    {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->visible);
        ClickAt(widget->x + widget->width / 2, widget->y + widget->height / 2);
    }

    // The escape menu's save screen, a name typed and Enter, and back to the game.
    void SaveAs(const std::vector<SDL_Scancode>& letters)
    {
        play.Tap(SDL_SCANCODE_ESCAPE);
        EscMenu* menu = Screens().Get<EscMenu>();
        ASSERT_EQ(application->GetState(), menu);
        ClickWidget(menu->GetButton(EscMenu::SaveButton));
        ASSERT_EQ(application->GetState(), Screens().Get<Save>());
        for (SDL_Scancode letter : letters)
            play.Tap(letter);
        play.Tap(SDL_SCANCODE_RETURN);
        play.Tap(SDL_SCANCODE_ESCAPE);
        ASSERT_EQ(application->GetState(), menu);
        play.Tap(SDL_SCANCODE_ESCAPE);
        ASSERT_EQ(application->GetState(), play.mission);
    }

    // The first row of a saved-game list.
    void ClickFirstRow(SaveListPanel& panel) { ClickAt(panel.rows.left + 3, panel.rows.top + 3); }

    std::vector<ShownStep> shown;
    std::uint32_t displayTime = 0;
};

std::int64_t SaveTimeOf(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    unsigned char bytes[13] = {};
    file.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    // The version byte and the wall clock come first; then the save time's 64-bit seconds.
    std::uint64_t seconds = 0;
    for (int i = 7; i >= 0; --i)
        seconds = seconds << 8 | bytes[5 + i];
    return std::int64_t(seconds);
}

std::int64_t WallSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST_F(SavedGameLoadingProgramTest, TheSaveScreenWritesTheTimeItSavedTheGame)
{
    play.Turn(10);
    const std::int64_t before = WallSeconds();
    ASSERT_NO_FATAL_FAILURE(SaveAs({SDL_SCANCODE_N, SDL_SCANCODE_O, SDL_SCANCODE_W}));
    const std::int64_t after = WallSeconds();
    ASSERT_TRUE(std::filesystem::exists("Saves/now.sav")) << programrun::ReadFile("q3D.log");
    const std::int64_t stamped = SaveTimeOf("Saves/now.sav");
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, after);
}

TEST_F(SavedGameLoadingProgramTest, ALoadFromTheEscapeMenuAndFromTheMainMenuShowsItsStepsInOrder)
{
    play.Turn(30);
    const Vector3 saved = play.Leader()->position;
    ASSERT_NO_FATAL_FAILURE(SaveAs({SDL_SCANCODE_K, SDL_SCANCODE_E, SDL_SCANCODE_E, SDL_SCANCODE_P}));
    ASSERT_TRUE(std::filesystem::exists("Saves/keep.sav")) << programrun::ReadFile("q3D.log");
    ASSERT_TRUE(play.WalkTo(saved.x + 25.0f, saved.z, true, 300));

    // In the game, from the escape menu: the map stays, only the saved game's steps show.
    play.Tap(SDL_SCANCODE_ESCAPE);
    ClickWidget(Screens().Get<EscMenu>()->GetButton(EscMenu::LoadButton));
    Load* load = Screens().Get<Load>();
    ASSERT_EQ(application->GetState(), load);
    ClickFirstRow(load->Panel());
    ASSERT_EQ(load->Panel().GetSelected(), "keep");
    Device* device = application->GetDevice();
    const int frames = device->GetFrameCount();
    WatchLoadingDisplay();
    ClickWidget(load->GetLoadButton());
    play.mission->loading.clock = nullptr;
    EXPECT_EQ(programrun::ReadFile("q3D.log").find("Error Loading"), std::string::npos) << programrun::ReadFile("q3D.log");
    EXPECT_EQ(Captions(), savedGameSteps);
    EXPECT_GE(device->GetFrameCount() - frames, int(shown.size())) << "each step was shown in a frame";
    ExpectBarNeverShrinks();
    ExpectDisplayGone();
    ASSERT_NE(play.Leader(), nullptr);
    EXPECT_LT(std::hypot(play.Leader()->position.x - saved.x, play.Leader()->position.z - saved.z), 1.0f);

    // Out of the mission to the main menu, whose load screen loads the map anew: the map's own
    // steps fill the bar to 70, the saved game's the rest.
    ASSERT_EQ(application->GetState(), play.mission);
    application->SetQuitOnLeave(false);
    play.Tap(SDL_SCANCODE_ESCAPE);
    ClickWidget(Screens().Get<EscMenu>()->GetButton(EscMenu::Exit));
    // Through the debriefing's pages.
    for (int page = 0; page < 4 && application->GetState() != Screens().Get<MainMenu>(); ++page)
        play.Tap(SDL_SCANCODE_RETURN);
    ASSERT_EQ(application->GetState(), Screens().Get<MainMenu>());
    EXPECT_FALSE(play.mission->IsLevelLoaded());
    ClickWidget(Screens().Get<MainMenu>()->GetButton(MainMenu::LoadGameButton));
    LoadGame* loadGame = Screens().Get<LoadGame>();
    ASSERT_EQ(application->GetState(), loadGame);
    ClickFirstRow(loadGame->Panel());
    ASSERT_EQ(loadGame->Panel().GetSelected(), "keep");
    WatchLoadingDisplay();
    play.Tap(SDL_SCANCODE_RETURN);
    play.mission->loading.clock = nullptr;
    EXPECT_EQ(programrun::ReadFile("q3D.log").find("Error Loading"), std::string::npos) << programrun::ReadFile("q3D.log");
    ASSERT_EQ(application->GetState(), play.mission);
    const std::vector<std::string> captions = Captions();
    ASSERT_GT(captions.size(), savedGameSteps.size() + 2);
    EXPECT_EQ(captions.front(), "Loading Interface Elements");
    const std::size_t ownSteps = captions.size() - savedGameSteps.size();
    EXPECT_EQ(std::vector<std::string>(captions.begin() + std::ptrdiff_t(ownSteps), captions.end()), savedGameSteps);
    EXPECT_EQ(captions[ownSteps - 1], "Loading Complete") << "the map's load ends first";
    EXPECT_FLOAT_EQ(shown[ownSteps - 1].bar, 70.0f);
    EXPECT_FLOAT_EQ(shown[ownSteps].bar, 70.0f);
    ExpectBarNeverShrinks();
    ExpectDisplayGone();
    ASSERT_NE(play.Leader(), nullptr);
    EXPECT_LT(std::hypot(play.Leader()->position.x - saved.x, play.Leader()->position.z - saved.z), 1.0f);
}

} // namespace
