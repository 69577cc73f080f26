// A map cycle of one map through the real program on loopback, in deathmatch and in capture the
// flag: the host runs in this process (its frame clock and its intermission clock injected), two
// joins run as child processes in folders of their own. When the host's time limit and
// intermission have passed, the cycle goes on to the same map again: the match restarts from the
// host's automatic save on every copy. The join fetches that save from the host when the restart
// comes, so a join whose copy of it has gone (or was never fetched) restarts with the host rather
// than leaving the game; no copy gives one identifier to two objects.
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"

#include "app/program/Program.h"
#include "characters/body/Character.h"
#include "characters/player/Player.h"
#include "menus/host/HostConfig.h"
#include "mission/MissionState.h"
#include "mission/rules/Squad.h"
#include "multiplayer/GameNetwork.h"
#include "platform/net/NetClock.h"

#include <fstream>
#include <string>

using namespace programrun;

namespace {

namespace fs = std::filesystem;

// A map of each kind of round: free for all, and for the flags of two teams.
struct RoundCase {
    const char* name;
    const char* map;
    const char* switches;
};

class SameMapCycleProgramTest : public testing::TestWithParam<RoundCase>, public ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }
};

TEST_P(SameMapCycleProgramTest, TheJoinFetchesTheHostsAutomaticSaveAndRestartsTheMatchWithIt)
{
    const char* const map = GetParam().map;
    RunFolder hostFolder{true}, joinFolder{true}, otherFolder{true};
    HostConfig config;
    config.playlists[0] = {{map, GetParam().name}};
    std::ofstream(hostFolder.path / "host.cfg", std::ios::binary) << WriteHostConfig(config);
    ASSERT_NO_FATAL_FAILURE(HostHere(hostFolder, std::string("-s 8 -port 0 -name Host -cycletime 1 -skipmenu -straightin ") +
                                                     GetParam().switches + " -map " + map));
    MissionState* mission = Program().mission;
    std::unique_ptr<ProgramRun> join, other;
    const fs::path joinSave = joinFolder.path / "multiAutoSave.sav";
    ASSERT_NO_FATAL_FAILURE(JoinHere(join, joinFolder, "Alpha", 2, [&] { return fs::exists(joinSave); }));
    // A third player, whose squad and items every copy names as the host does.
    ASSERT_NO_FATAL_FAILURE(JoinHere(other, otherFolder, "Bravo", 3, [&] { return SquadsArrived(*join, 3); }));
    // The join's copy of the automatic save goes: the restart must fetch the host's.
    fs::remove(joinSave);

    // Alpha's soldier dies in the round and the host brings him back with new items, named after
    // the automatic save was written: the restart must not leave them holding identifiers the
    // host gives out again.
    Character* fallen = nullptr;
    for (const auto& squad : mission->roster.squads)
        if (squad && squad->playerSlot == 1)
            fallen = squad->GetLeader();
    ASSERT_NE(fallen, nullptr);
    fallen->Die(true, -1, -1, "");
    for (int i = 0; i < 30; ++i)
        TurnMainLoop();
    ASSERT_TRUE(mission->squads.RespawnCharacter(fallen, true, true));
    ASSERT_TRUE(TurnMainLoopUntil([&] { return other->CountInLog("Squad of player 1 arrived") >= 2; })) << other->Log();

    const int joinSlot = 1;
    const std::string restartLine = "<Network> The match restarts from the automatic save.";
    const std::string loadedLine = "<Network/Server> Player " + std::to_string(joinSlot) + " has loaded";
    const int restartsBefore = join->CountInLog(restartLine);
    const int loadedBefore = CountInLogHere(loadedLine);
    // A quarter second a frame: the host's minute runs out in some 240 frames.
    ASSERT_NO_FATAL_FAILURE(RunTimeLimitOutHere(*join));

    // The intermission's half minute passes: the cycle of one map goes on to the same map.
    sessionAhead += 31000;
    ASSERT_TRUE(TurnMainLoopUntil([&] { return !mission->match.IsIntermission(); })) << ReadFile("q3D.log");
    EXPECT_EQ(std::string(mission->session.missionFile), map);
    EXPECT_EQ(mission->GetMissionResult(), MissionResult::Running);
    // The join restarts once, with the save the restart fetched, and tells the host of his loads.
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return join->CountInLog(restartLine) == restartsBefore + 1 && CountInLogHere(loadedLine) > loadedBefore;
    })) << "host:\n" << ReadFile("q3D.log") << "\njoin:\n" << join->Log();
    EXPECT_EQ(join->CountInLog(std::string("The server changes the map to ") + map), 1) << join->Log();
    // The join asked for the save when the restart came and holds the host's whole.
    EXPECT_EQ(CountInLogHere("<Network/Server> Sent multiAutoSave.sav to player 1"), 2)
        << ReadFile("q3D.log");
    EXPECT_EQ(ReadFile(joinSave), ReadFile("multiAutoSave.sav"));
    EXPECT_EQ(join->CountInLog("not found"), 0) << join->Log();
    // Both players play the restarted match.
    EXPECT_TRUE(TurnMainLoopUntil([&] { return PlayerSquads() == 3; })) << ReadFile("q3D.log");
    EXPECT_TRUE(Program().network->IsPlayerConnected(joinSlot));
    // Every object of the restarted match has one identifier, the host's, on every copy.
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return PlayerSquads() == 3 && join->CountInLog("Squad of player 1 arrived") >= 2 &&
               other->CountInLog("Squad of player 2 arrived") >= 2 && join->CountInLog("Squad of player 2 arrived") >= 2;
    })) << "host:\n" << ReadFile("q3D.log") << "\njoin:\n" << join->Log() << "\nBravo:\n" << other->Log();
    for (ProgramRun* run : {join.get(), other.get()})
        EXPECT_EQ(run->CountInLog("which has an existing node"), 0) << run->Log();
    EXPECT_EQ(CountInLogHere("which has an existing node"), 0) << ReadFile("q3D.log");

    for (ProgramRun* run : {join.get(), other.get()}) {
        run->Signal(SIGTERM);
        const RunResult result = run->Finish();
        EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
    }
}

INSTANTIATE_TEST_SUITE_P(Rounds, SameMapCycleProgramTest,
                         testing::Values(RoundCase{"Deathmatch", "Maps/Multiplayer/arena.mpb", ""},
                                         RoundCase{"CaptureTheFlag", "Maps/Multiplayer/flags.mpb", "-numteams 2"}),
                         [](const testing::TestParamInfo<RoundCase>& info) { return std::string(info.param.name); });

} // namespace
