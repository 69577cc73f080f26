// A player of a network game starts each match watching: a client that has loaded the host's map,
// and the host's own player at the start of its map and at every restart of the match, stand
// without a squad, the camera at the map's start, told "Spectating, press fire to join or press
// ESC for options."; no squad is asked for until the player presses fire, and then his squad comes.
// The copy here plays as a player does (without the test harness's "-joinatonce"); the other copy
// is a child process that joins at once.
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"

#include "app/framework/Application.h"
#include "app/program/Program.h"
#include "mission/MissionState.h"
#include "mission/rules/Squad.h"
#include "multiplayer/GameNetwork.h"
#include "platform/net/NetClock.h"

#include <chrono>
#include <memory>
#include <string>

using namespace programrun;

namespace {

constexpr const char* kArena = "Maps/Multiplayer/arena.mpb";
constexpr const char* kSpectating = "Spectating, press fire to join or press ESC for options.";
constexpr const char* kAsked = "<Network/Client> Asked the server for a squad";

class JoinWithFireProgramTest : public testing::Test, public ProgramCopies {
protected:
    void TearDown() override
    {
        EndCopyHere();
        if (other) {
            other->Signal(SIGTERM);
            other->Finish();
        }
    }

    // Whether a frame of the in-game screen puts the text up. A text of one frame goes as the
    // frame is drawn, so the update runs here on its own and the notices are read before a draw.
    static bool ShownInAFrame(const char* text)
    {
        Application* application = Application::Instance();
        application->ClearMessages();
        Program().mission->Update();
        for (const Application::Notice& notice : application->GetNotices())
            if (notice.text == text)
                return true;
        return false;
    }

    // The level runs here and its match has begun (no countdown, no intermission), so fire may
    // join; a few frames more draw the spectator's text.
    static void WaitForTheMatchHere()
    {
        MissionState* mission = Program().mission;
        ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->level.loaded && mission->IsLevelRunning() && mission->CanSave(); }))
            << ReadFile("q3D.log");
        for (int i = 0; i < 5; ++i)
            TurnMainLoop();
    }

    // The player here watches: no squad, no soldier under control, the camera under the scene's
    // root, the spectator's text shown, and the squads asked for so far `asked`.
    static void ExpectWatching(int asked)
    {
        MissionState* mission = Program().mission;
        EXPECT_TRUE(mission->roster.spectating);
        EXPECT_EQ(mission->roster.localSquad, nullptr);
        EXPECT_EQ(mission->roster.controlledCharacter, nullptr);
        EXPECT_EQ(mission->level.camera->GetParent(), mission->level.root.get());
        EXPECT_TRUE(ShownInAFrame(kSpectating));
        EXPECT_EQ(CountInLogHere(kAsked), asked) << ReadFile("q3D.log");
    }

    // Fire, and the squad comes. A press before the respawn wait has passed does nothing (the
    // host's clock may still be inside it just after its start), so the player presses again
    // every second until his soldier is there.
    static void JoinWithFire()
    {
        MissionState* mission = Program().mission;
        const auto deadline = std::chrono::steady_clock::now() + ProgramRun::WaitLimit;
        while (!mission->roster.controlledCharacter && std::chrono::steady_clock::now() < deadline) {
            HoldFireButton(std::chrono::milliseconds(100));
            const auto next = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (!mission->roster.controlledCharacter && std::chrono::steady_clock::now() < next)
                TurnMainLoop();
        }
        ASSERT_NE(mission->roster.controlledCharacter, nullptr) << ReadFile("q3D.log");
        EXPECT_FALSE(mission->roster.spectating);
        ASSERT_NE(mission->roster.localSquad, nullptr);
        EXPECT_EQ(mission->roster.localSquad->GetLeader(), mission->roster.controlledCharacter);
    }

    RunFolder hereFolder{true}, otherFolder{true};
    std::unique_ptr<ProgramRun> other;
};

TEST_F(JoinWithFireProgramTest, AJoiningClientWatchesUntilHePressesFire)
{
    const std::string port = StartHostCopy(otherFolder, kArena, other);
    ASSERT_FALSE(port.empty());
    ASSERT_NO_FATAL_FAILURE(
        StartHere(hereFolder, "-c 127.0.0.1 -port " + port + " -name Watcher -skipmenu -straightin", true));
    ASSERT_NO_FATAL_FAILURE(WaitForTheMatchHere());
    // Whatever this copy sent the host has been handled, and its answers are here.
    ASSERT_TRUE(HelloAnsweredHere()) << ReadFile("q3D.log");
    ASSERT_NO_FATAL_FAILURE(ExpectWatching(0));
    EXPECT_EQ(other->CountInLog("<Network/Server> Squad of player"), 1) << other->Log();

    ASSERT_NO_FATAL_FAILURE(JoinWithFire());
    EXPECT_EQ(CountInLogHere(kAsked), 1);
    EXPECT_TRUE(other->WaitForLog("<Network/Server> Squad of player", 2)) << other->Log();
}

TEST_F(JoinWithFireProgramTest, TheHostsPlayerWatchesAtEachStartOfHisMatch)
{
    ASSERT_NO_FATAL_FAILURE(StartHere(
        hereFolder, "-s 2 -port 0 -name Host -cycletime 0 -skipmenu -straightin -map " + std::string(kArena), true));
    MissionState* mission = Program().mission;
    mission->session.clock = [this] { return platform::net::GetTime() + sessionAhead; };
    ASSERT_NO_FATAL_FAILURE(WaitForTheMatchHere());
    ASSERT_NO_FATAL_FAILURE(ExpectWatching(0));
    ASSERT_NO_FATAL_FAILURE(JoinWithFire());
    ASSERT_NO_FATAL_FAILURE(JoinHere(other, otherFolder, "Client1", 2));

    // The match restarts from the map's automatic save: the host's player watches again, and its
    // planning delay passed, joins again with fire.
    ASSERT_NO_FATAL_FAILURE(TypeChatLineHere("/restartgame"));
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->roster.spectating; })) << ReadFile("q3D.log");
    sessionAhead += std::uint32_t(std::max(mission->match.Rules().intermissionSeconds, 0)) * 1000u + 1000u;
    ASSERT_NO_FATAL_FAILURE(WaitForTheMatchHere());
    ASSERT_NO_FATAL_FAILURE(ExpectWatching(1));
    ASSERT_NO_FATAL_FAILURE(JoinWithFire());
    EXPECT_EQ(CountInLogHere(kAsked), 2);
}

} // namespace
