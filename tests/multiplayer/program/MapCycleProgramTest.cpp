// A map cycle through the real program on loopback: the host runs in this process (its frame clock
// and its intermission clock injected, so that neither the time limit's minute nor the
// intermission's half minute is waited for), a join runs as a child process in a folder of its own
// with the demo data. The host's time limit ends the map, both copies show the intermission, the
// host's player says he is ready, and at the intermission's end both go on to the playlist's next
// map. Every wait turns the host's main loop and ends on the join's own log lines, bounded by the
// run harness's limit.
#include "tests/app/ProgramRun.h"
#include "tests/mission/InjectedFrameClock.h"
#include "tests/mission/ScriptedInput.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramMaps.h"

#include "app/framework/Application.h"
#include "app/program/Program.h"
#include "characters/body/Character.h"
#include "characters/player/Player.h"
#include "menus/host/HostConfig.h"
#include "mission/MissionState.h"
#include "mission/rules/Squad.h"
#include "mission/session/MatchStart.h"
#include "multiplayer/GameNetwork.h"
#include "platform/net/NetClock.h"
#include "platform/os/Window.h"

#include <fstream>
#include <functional>
#include <regex>
#include <string>

using namespace programrun;

namespace {

namespace fs = std::filesystem;

constexpr const char* TeamsMap = "Maps/Multiplayer/teams.mpb";

class MapCycleProgramTest : public testing::Test {
protected:
    void TearDown() override
    {
        if (started) {
            MissionState::Instance()->session.clock = nullptr;
            injectedclock::Release(MissionState::Instance());
            EXPECT_EQ(ShutDownProgram(0), 0);
        }
        if (!previous.empty())
            fs::current_path(previous);
    }

    // The host screen's playlist of deathmatch maps, as "host.cfg" keeps it.
    static void WritePlaylist(const RunFolder& folder)
    {
        HostConfig config;
        config.playlists[0] = {{ArenaMap, "Valley Arena"}, {TeamsMap, "Valley Teams"}};
        std::ofstream(folder.path / "host.cfg", std::ios::binary) << WriteHostConfig(config);
    }

    static int PlayerSquads()
    {
        int count = 0;
        for (const auto& squad : MissionState::Instance()->roster.squads)
            count += squad && squad->playerSlot >= 0;
        return count;
    }

    fs::path previous;
    bool started = false;
};

TEST_F(MapCycleProgramTest, TheHostsTimeLimitEndsTheMapAndBothCopiesGoOnToTheNextOfThePlaylist)
{
    RunFolder hostFolder{true}, joinFolder{true};
    WritePlaylist(hostFolder);
    previous = fs::current_path();
    fs::current_path(hostFolder.path);
    ASSERT_EQ(StartProgram((std::string("-joinatonce -win -w 640 -h 480 -nosound -nodinput -s 8 -port 0 -name Host -cycletime 1 "
                                        "-skipmenu -straightin -map ") + ArenaMap).c_str()),
              ProgramStarted)
        << ReadFile("q3D.log");
    started = true;
    MissionState* mission = MissionState::Instance();
    std::uint32_t skipped = 0; // how far the host's intermission clock runs ahead of the real one
    mission->session.clock = [&skipped] { return platform::net::GetTime() + skipped; };
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->roster.controlledCharacter != nullptr; })) << ReadFile("q3D.log");

    const std::string port = std::to_string(Program().network->Server().GetPort());
    ProgramRun join(joinFolder.path, {"-win", "-w", "640", "-h", "480", "-nosound", "-nodinput", "-c", "127.0.0.1",
                                      "-port", port, "-name", "Alpha", "-skipmenu", "-straightin"});
    ASSERT_TRUE(TurnMainLoopUntil([&] { return PlayerSquads() == 2 && join.CountInLog("arrived with 1 members") == 2; }))
        << "host:\n" << ReadFile("q3D.log") << "\njoin:\n" << join.Log();

    // Alpha's soldier dies and the host brings him back with new items: what he held before lies
    // on the ground of the old map on both copies.
    Character* fallen = nullptr;
    for (const auto& squad : mission->roster.squads)
        if (squad && squad->playerSlot >= 0 && squad.get() != mission->roster.localSquad)
            fallen = squad->GetLeader();
    ASSERT_NE(fallen, nullptr);
    fallen->Die(true, -1, -1, "");
    for (int i = 0; i < 30; ++i)
        TurnMainLoop();
    ASSERT_TRUE(mission->squads.RespawnCharacter(fallen, true, true));
    ASSERT_TRUE(TurnMainLoopUntil([&] { return join.CountInLog("arrived with 1 members") >= 3; })) << join.Log();

    // A quarter second a frame: the host's minute runs out in some 240 frames.
    injectedclock::Inject(mission, [] { return 0.25f; });
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->match.IsIntermission(); })) << ReadFile("q3D.log");
    injectedclock::Inject(mission, [] { return 1.0f / 30.0f; });
    EXPECT_GT(mission->match.GameClock(), 60.0f);
    EXPECT_NE(mission->GetMissionResult(), MissionResult::Running);
    EXPECT_EQ(std::string(mission->session.missionFile), ArenaMap);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return join.CountInLog("<Network> The map has ended") == 1; })) << join.Log();

    // The host's player clicks: he is ready, the join hears of it; one of two is no majority, so
    // the intermission goes on.
    const int ownSlot = Program().network->Client().GetPlayerIndex();
    ASSERT_GE(ownSlot, 0);
    SDL_Window* window = Program().window->GetSdlWindow();
    scriptedinput::PushButton(window, SDL_BUTTON_LEFT, true, 320, 240);
    scriptedinput::PushButton(window, SDL_BUTTON_LEFT, false, 320, 240);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->session.ready[ownSlot]; })) << ReadFile("q3D.log");
    const std::string readyLine = "<Network/Client> Player slot " + std::to_string(ownSlot) + " is ready for the next map";
    ASSERT_TRUE(TurnMainLoopUntil([&] { return join.CountInLog(readyLine) == 1; })) << join.Log();
    for (int i = 0; i < 30; ++i)
        TurnMainLoop();
    EXPECT_TRUE(mission->match.IsIntermission());
    EXPECT_EQ(std::string(mission->session.missionFile), ArenaMap);

    // The intermission's half minute passes: the host goes on to the playlist's next map and
    // orders the join there.
    skipped += 31000;
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return std::string(mission->session.missionFile) == TeamsMap && mission->IsLevelRunning();
    })) << ReadFile("q3D.log");
    EXPECT_FALSE(mission->match.IsIntermission());
    EXPECT_EQ(mission->GetMissionResult(), MissionResult::Running);
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return join.CountInLog(std::string("The server changes the map to ") + TeamsMap) == 1 &&
               join.CountInLog(std::string(TeamsMap) + " Load Time") == 1;
    })) << "join:\n" << join.Log() << "\nhost:\n" << ReadFile("q3D.log");
    // Both players play on the new map; the join has told the host it loaded it.
    EXPECT_TRUE(TurnMainLoopUntil([&] { return PlayerSquads() == 2; })) << ReadFile("q3D.log");
    EXPECT_TRUE(mission->match.Start().loaded[ownSlot]);
    EXPECT_TRUE(TurnMainLoopUntil([&] {
        for (int slot = 0; slot < MatchStart::Slots; ++slot)
            if (slot != ownSlot && mission->match.Start().loaded[slot])
                return true;
        return false;
    })) << ReadFile("q3D.log");
    EXPECT_EQ(join.Log().find("Connection Lost"), std::string::npos) << join.Log();
    // Every object of the new map has one identifier, the host's, on both copies.
    ASSERT_TRUE(TurnMainLoopUntil([&] { return join.CountInLog("arrived with 1 members") >= 5; })) << join.Log();
    for (int i = 0; i < 60; ++i)
        TurnMainLoop();
    EXPECT_EQ(join.CountInLog("which has an existing node"), 0) << join.Log();
    EXPECT_EQ(ReadFile("q3D.log").find("which has an existing node"), std::string::npos) << ReadFile("q3D.log");

    join.Signal(SIGTERM);
    const RunResult result = join.Finish();
    EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
}

} // namespace
