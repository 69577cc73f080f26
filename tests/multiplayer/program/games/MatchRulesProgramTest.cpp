// The match's rules a player meets at once, through the real program on loopback: a dedicated
// server's game clock runs while a player is connected, so its time limit ends the map; the host's
// "/nextmap" takes every copy to the playlist's next map; the compass of a capture-the-flag game
// points at the enemy's flag; a server that keeps everybody in first person holds its joins there,
// and one that does not lets them switch. The copy in this process is the host or the join; the
// other runs as a child process in a folder of its own.
#include "tests/app/ProgramRun.h"
#include "tests/mission/InjectedFrameClock.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"
#include "tests/multiplayer/program/ProgramMaps.h"
#include "tests/support/FramePixels.h"

#include "app/framework/Options.h"
#include "app/program/Program.h"
#include "app/program/ScreenTable.h"
#include "characters/body/Character.h"
#include "menus/host/HostConfig.h"
#include "menus/host/HostGame.h"
#include "mission/MissionState.h"
#include "mission/modes/CaptureFlag.h"
#include "mission/modes/GameMode.h"
#include "mission/session/MatchStart.h"
#include "multiplayer/GameNetwork.h"
#include "platform/net/NetClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

using namespace programrun;

namespace {

constexpr const char* ValleyTeamsMap = "Maps/Multiplayer/teams.mpb";
constexpr const char* TwoFlagsMap = "Maps/Multiplayer/flags.mpb";
// The compass's arrow towards the objective (the demo art's "compArrow2.tga").
constexpr std::uint32_t CompassObjectiveGreen = 0x40E040u;

class MatchRulesProgramTest : public testing::Test, protected ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }

    // The host screen's deathmatch playlist (the arena, then the teams' valley) as "host.cfg"
    // keeps it, with the given rules.
    static void WriteHostConfig(const RunFolder& folder, bool dedicated, int timeLimitMinutes)
    {
        HostConfig config;
        config.dedicated = dedicated;
        config.rules[0].timeLimit = timeLimitMinutes;
        config.playlists[0] = {{ArenaMap, "Valley Arena"}, {ValleyTeamsMap, "Valley Teams"}};
        std::ofstream(folder.path / "host.cfg", std::ios::binary) << ::WriteHostConfig(config);
    }

    // The session clock here runs ahead so far that a start countdown now running is over.
    void SkipStartCountdown()
    {
        MissionState* mission = Program().mission;
        sessionAhead += 60000;
        ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->match.Start().countdownEnd == 0; })) << ReadFile("q3D.log");
    }
};

TEST_F(MatchRulesProgramTest, ADedicatedServersTimeLimitEndsItsMapWhileAJoinWatches)
{
    RunFolder hostFolder{true}, joinFolder{true};
    WriteHostConfig(hostFolder, true, 1);
    ASSERT_NO_FATAL_FAILURE(StartHere(hostFolder, "-w 800 -h 600 -s 8 -port 0 -name Host"));
    MissionState* mission = Program().mission;
    mission->session.clock = [this] { return platform::net::GetTime() + sessionAhead; };
    HostGame* host = Screens().Get<HostGame>();
    ASSERT_EQ(CurrentScreen(), host) << ReadFile("q3D.log");
    ASSERT_TRUE(host->GetConfig().dedicated);
    ASSERT_TRUE(ClickWidgetHere(host->GetButton(HostGame::Continue)));
    ASSERT_TRUE(TurnMainLoopUntil([&] { return CurrentScreen() == mission && mission->IsLevelRunning(); }))
        << ReadFile("q3D.log");
    EXPECT_EQ(mission->roster.controlledCharacter, nullptr);
    EXPECT_FALSE(Program().network->IsClientConnected());
    EXPECT_EQ(std::string(mission->session.missionFile), ArenaMap);
    ASSERT_NO_FATAL_FAILURE(SkipStartCountdown());

    // Nobody plays yet: a quarter second a frame, and the clock stands.
    injectedclock::Inject(mission, [] { return 0.25f; });
    for (int i = 0; i < 40; ++i)
        TurnMainLoop();
    EXPECT_EQ(mission->match.GameClock(), 0.0f);

    // A player joins and watches; from then on the clock runs, and the minute ends the map.
    injectedclock::Inject(mission, [] { return 1.0f / 30.0f; });
    std::unique_ptr<ProgramRun> watcher =
        StartCopy(joinFolder, {"-c", "127.0.0.1", "-port", HostPortHere(), "-name", "Watcher", "-skipmenu", "-straightin"});
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return (PlayerSquads() == 1 && watcher->CountInLog("arrived with 1 members") >= 1) || Ended(*watcher);
    })) << "host:\n" << ReadFile("q3D.log") << "\nwatcher:\n" << watcher->Log();
    ASSERT_FALSE(Ended(*watcher)) << watcher->Log();
    injectedclock::Inject(mission, [] { return 0.25f; });
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->match.IsIntermission(); })) << ReadFile("q3D.log");
    injectedclock::Inject(mission, [] { return 1.0f / 30.0f; });
    EXPECT_GT(mission->match.GameClock(), 60.0f);
    EXPECT_NE(mission->GetMissionResult(), MissionResult::Running);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return watcher->CountInLog("<Network> The map has ended") == 1; }))
        << watcher->Log();

    watcher->Signal(SIGTERM);
    const RunResult result = watcher->Finish();
    EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
}

TEST_F(MatchRulesProgramTest, TheHostsNextMapTakesHostAndJoinToThePlaylistsNextMap)
{
    RunFolder hostFolder{true}, joinFolder{true};
    WriteHostConfig(hostFolder, false, 0);
    ASSERT_NO_FATAL_FAILURE(HostHere(hostFolder, std::string("-s 8 -port 0 -name Host -skipmenu -straightin -map ") + ArenaMap));
    MissionState* mission = Program().mission;
    std::unique_ptr<ProgramRun> join;
    ASSERT_NO_FATAL_FAILURE(JoinHere(join, joinFolder, "Alpha", 2));
    ASSERT_NO_FATAL_FAILURE(SkipStartCountdown());
    const std::string sentSave = "<Network/Server> Sent multiAutoSave.sav to player 1";
    const int savesSent = CountInLogHere(sentSave);

    TypeChatLineHere("/nextmap");
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return std::string(mission->session.missionFile) == ValleyTeamsMap && mission->IsLevelRunning();
    })) << ReadFile("q3D.log");
    EXPECT_EQ(CountInLogHere("The map cycle goes on to " + std::string(ValleyTeamsMap) + " (the next map)"), 1)
        << ReadFile("q3D.log");
    EXPECT_EQ(CountInLogHere("another round"), 0) << ReadFile("q3D.log");
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return join->CountInLog(std::string("The server changes the map to ") + ValleyTeamsMap) == 1 &&
               join->CountInLog(std::string(ValleyTeamsMap) + " Load Time") == 1;
    })) << "join:\n" << join->Log() << "\nhost:\n" << ReadFile("q3D.log");
    EXPECT_TRUE(TurnMainLoopUntil([&] { return PlayerSquads() == 2; })) << ReadFile("q3D.log");
    // The join asked for the new map's automatic save and keeps the host's, for the restarts of
    // its match.
    ASSERT_TRUE(TurnMainLoopUntil([&] { return CountInLogHere(sentSave) == savesSent + 1; })) << ReadFile("q3D.log");
    ASSERT_TRUE(TurnMainLoopUntil([&] { return ReadFile(joinFolder.path / "multiAutoSave.sav") == ReadFile("multiAutoSave.sav"); }))
        << join->Log();
    EXPECT_EQ(join->CountInLog("Failed to get autosave"), 0) << join->Log();

    join->Signal(SIGTERM);
    const RunResult result = join->Finish();
    EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
}

// The host's player of a capture-the-flag game: his objective is the flag, and the compass at the
// bottom left points from him to the enemy's flag, the nearest flag of another team.
TEST_F(MatchRulesProgramTest, TheCompassOfACaptureTheFlagGamePointsAtTheEnemysFlag)
{
    RunFolder hostFolder{true};
    ASSERT_NO_FATAL_FAILURE(
        HostHere(hostFolder, std::string("-w 800 -h 600 -s 8 -port 0 -name Host -numteams 2 -skipmenu -straightin -map ") + TwoFlagsMap));
    MissionState* mission = Program().mission;
    ASSERT_NE(mission->gameMode, nullptr);
    ASSERT_EQ(mission->gameMode->Flags().size(), 2u);
    const Character* soldier = mission->roster.controlledCharacter;
    ASSERT_NE(mission->roster.localTeam, 0);
    const CaptureFlag* enemy = nullptr;
    for (const auto& flag : mission->gameMode->Flags())
        if (flag->Team() != mission->roster.localTeam)
            enemy = flag.get();
    ASSERT_NE(enemy, nullptr);

    EXPECT_EQ(mission->GetCurrentObjective(), 0);
    const OverheadMapSources sources = mission->MapSources();
    ASSERT_TRUE(sources.hasTarget);
    EXPECT_EQ(sources.target.x, enemy->Position().x);
    EXPECT_EQ(sources.target.z, enemy->Position().z);

    // The picture has faded in.
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->hud.screenFade <= 0.0f; }));
    TurnMainLoop();
    Device* device = Program().device;
    const int width = device->GetTargetWidth(), height = device->GetTargetHeight();
    const std::vector<std::uint32_t> frame = ReadFrame(device);
    ASSERT_EQ(frame.size(), std::size_t(width) * std::size_t(height));
    const auto greenNear = [&](float x, float y) {
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const int px = int(x) + dx, py = int(y) + dy;
                if (px >= 0 && py >= 0 && px < width && py < height &&
                    Near(frame[std::size_t(py) * std::size_t(width) + std::size_t(px)], CompassObjectiveGreen, 40))
                    return true;
            }
        return false;
    };
    // North is up on the compass: the arrow's head lies towards the flag from the compass's centre.
    const float toX = enemy->Position().x - soldier->position.x, toZ = enemy->Position().z - soldier->position.z;
    const float length = std::hypot(toX, toZ);
    ASSERT_GT(length, 1.0f);
    const float cx = 5.0f + 64.0f, cy = float(height) - 5.0f - 64.0f;
    EXPECT_TRUE(greenNear(cx + 20.0f * toX / length, cy - 20.0f * toZ / length))
        << "towards (" << toX << ", " << toZ << "), centre pixel " << std::hex
        << frame[std::size_t(cy) * std::size_t(width) + std::size_t(cx)];
    EXPECT_FALSE(greenNear(cx - 20.0f * toX / length, cy + 20.0f * toZ / length));
}

// A join of a host with or without "-no3rd": its level starts in the options' camera mode (third
// person) unless the server keeps everybody in first person, and the switch key ("V") works only
// where the server allows it.
TEST_F(MatchRulesProgramTest, AJoinSeesThroughItsSoldiersEyesOnlyWhereTheServerSaysSo)
{
    const struct {
        bool firstPersonOnly;
        int viewAtStart;
        int viewAfterSwitch;
    } cases[] = {{true, 0, 0}, {false, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstPersonOnly ? "-no3rd" : "third person allowed");
        RunFolder hostFolder{true}, joinFolder{true};
        std::unique_ptr<ProgramRun> host;
        const std::string port = StartHostCopy(hostFolder, ArenaMap, host,
                                               c.firstPersonOnly ? std::vector<std::string>{"-no3rd"}
                                                                 : std::vector<std::string>{});
        ASSERT_FALSE(port.empty());
        ASSERT_NO_FATAL_FAILURE(StartHere(joinFolder, "-c 127.0.0.1 -port " + port + " -name Alpha -skipmenu -straightin"));
        MissionState* mission = Program().mission;
        ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->roster.controlledCharacter && PlayerSquads() == 2; }))
            << ReadFile("q3D.log");
        ASSERT_EQ(Options::Instance()->GetOption(Options::CameraMode), 1);
        for (int i = 0; i < 5; ++i)
            TurnMainLoop();
        Character* soldier = mission->roster.controlledCharacter;
        EXPECT_EQ(soldier->viewMode, c.viewAtStart);
        PressKeyHere(SDL_SCANCODE_V);
        for (int i = 0; i < 3; ++i)
            TurnMainLoop();
        EXPECT_EQ(soldier->viewMode, c.viewAfterSwitch);
        EndCopyHere();
        host->Signal(SIGTERM);
        const RunResult result = host->Finish();
        EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
    }
}

} // namespace
