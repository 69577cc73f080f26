// A player's "-skipmenu" starts the command line's map with the screens a player sees before it:
// a mission file's briefing, a host's host screen. The test harness's "-straightin"
// alone passes them.
#include "tests/app/ProgramRun.h"
#include "tests/mission/ScriptedPlay.h"

#include "app/framework/Application.h"
#include "menus/common/ShowMovieState.h"
#include "menus/flow/Briefing.h"
#include "menus/host/HostGame.h"
#include "mission/MissionState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

class SkipMenuProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.path);
    }
    void TearDown() override
    {
        EXPECT_EQ(play.ShutDown(), 0);
        std::filesystem::current_path(previous);
    }

    GameState* State() const { return Application::Instance()->GetState(); }

    programrun::RunFolder folder{true};
    std::filesystem::path previous;
    ScriptedPlay play;
};

TEST_F(SkipMenuProgramTest, AMissionFileShowsItsBriefingBeforeTheLevel)
{
    EXPECT_FALSE(play.Start("-win -w 400 -h 300 -nosound -skipmenu -map Maps/Demo/Demo.mis"));
    EXPECT_TRUE(Application::Instance()->GetQuitOnLeave());
    // The player reads the briefing (past its movie, when it has one), then plays.
    std::vector<GameState*> seen;
    for (int press = 0; press < 12 && !(State() == play.mission && play.Leader()); ++press) {
        if (seen.empty() || seen.back() != State())
            seen.push_back(State());
        play.Tap(State() == play.Screens().Get<ShowMovieState>() ? SDL_SCANCODE_ESCAPE : SDL_SCANCODE_RETURN, 10);
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), play.Screens().Get<Briefing>()) << "the first screen is the briefing";
    EXPECT_EQ(State(), play.mission);
    EXPECT_NE(play.Leader(), nullptr);
}

TEST_F(SkipMenuProgramTest, AHostSetsHisGameUpOnTheHostScreen)
{
    EXPECT_FALSE(play.Start("-win -w 400 -h 300 -nosound -s 1 -port 0 -skipmenu -map Maps/Demo/Demo.mis"));
    EXPECT_EQ(State(), play.Screens().Get<HostGame>());
    EXPECT_FALSE(play.mission->IsLevelLoaded());
}

TEST_F(SkipMenuProgramTest, TheHarnessGoesStraightIntoTheLevel)
{
    EXPECT_TRUE(play.Start("-win -w 400 -h 300 -nosound -skipmenu -straightin -map Maps/Demo/Demo.mis"));
}

} // namespace
