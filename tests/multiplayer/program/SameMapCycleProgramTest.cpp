// A map cycle of one map through the real program on loopback, in deathmatch and in capture the
// flag: the host runs in this process (its frame clock and its intermission clock injected), two
// joins run as child processes in folders of their own. When the host's time limit and
// intermission have passed, the cycle goes on to the same map again: the match restarts from the
// host's automatic save on every copy. The join fetches that save from the host when the restart
// comes, so a join whose copy of it has gone (or was never fetched) restarts with the host rather
// than leaving the game; no copy gives one identifier to two objects.
#include "tests/app/ProgramRun.h"
#include "tests/mission/InjectedFrameClock.h"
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

// How often the host here logged the text.
int CountInHostLog(const std::string& text)
{
    const std::string log = ReadFile("q3D.log");
    int found = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
        ++found;
    return found;
}

class SameMapCycleProgramTest : public testing::TestWithParam<RoundCase>, public ProgramCopies {
protected:
    void TearDown() override
    {
        if (started) {
            MissionState::Instance()->session.clock = nullptr;
            injectedclock::Release(MissionState::Instance());
        }
        EndCopyHere();
    }
};

TEST_P(SameMapCycleProgramTest, TheJoinFetchesTheHostsAutomaticSaveAndRestartsTheMatchWithIt)
{
    const char* const map = GetParam().map;
    RunFolder hostFolder{true}, joinFolder{true}, otherFolder{true};
    HostConfig config;
    config.playlists[0] = {{map, GetParam().name}};
    std::ofstream(hostFolder.path / "host.cfg", std::ios::binary) << WriteHostConfig(config);
    StartHere(hostFolder, std::string("-s 8 -port 0 -name Host -cycletime 1 -skipmenu ") + GetParam().switches + " -map " + map);
    MissionState* mission = MissionState::Instance();
    std::uint32_t skipped = 0; // how far the host's intermission clock runs ahead of the real one
    mission->session.clock = [&skipped] { return platform::net::GetTime() + skipped; };
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->roster.controlledCharacter != nullptr; })) << ReadFile("q3D.log");

    const std::string port = std::to_string(Program().network->Server().GetPort());
    auto join = StartCopy(joinFolder, {"-c", "127.0.0.1", "-port", port, "-name", "Alpha", "-skipmenu"});
    const fs::path joinSave = joinFolder.path / "multiAutoSave.sav";
    ASSERT_TRUE(TurnMainLoopUntil([&] { return PlayerSquads() == 2 && SquadsArrived(*join, 2) && fs::exists(joinSave); }))
        << "host:\n" << ReadFile("q3D.log") << "\njoin:\n" << join->Log();
    // A third player, whose squad and items every copy names as the host does.
    auto other = StartCopy(otherFolder, {"-c", "127.0.0.1", "-port", port, "-name", "Bravo", "-skipmenu"});
    ASSERT_TRUE(TurnMainLoopUntil([&] { return PlayerSquads() == 3 && SquadsArrived(*join, 3) && SquadsArrived(*other, 3); }))
        << "host:\n" << ReadFile("q3D.log") << "\nBravo:\n" << other->Log();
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

    // A quarter second a frame: the host's minute runs out in some 240 frames.
    injectedclock::Inject(mission, [] { return 0.25f; });
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->match.IsIntermission(); })) << ReadFile("q3D.log");
    injectedclock::Inject(mission, [] { return 1.0f / 30.0f; });
    ASSERT_TRUE(TurnMainLoopUntil([&] { return join->CountInLog("<Network> The map has ended") == 1; })) << join->Log();

    // The intermission's half minute passes: the cycle of one map goes on to the same map.
    skipped += 31000;
    ASSERT_TRUE(TurnMainLoopUntil([&] { return !mission->match.IsIntermission(); })) << ReadFile("q3D.log");
    EXPECT_EQ(std::string(mission->session.missionFile), map);
    EXPECT_EQ(mission->GetMissionResult(), MissionResult::Running);
    const int joinSlot = 1;
    const std::string loadedLine = "<Network/Server> Player " + std::to_string(joinSlot) + " loaded the automatic save";
    ASSERT_TRUE(TurnMainLoopUntil([&] { return CountInHostLog(loadedLine) == 1; }))
        << "host:\n" << ReadFile("q3D.log") << "\njoin:\n" << join->Log();
    EXPECT_EQ(join->CountInLog(std::string("The server changes the map to ") + map), 1) << join->Log();
    // The join asked for the save when the restart came and holds the host's whole.
    EXPECT_EQ(CountInHostLog("<Network/Server> Sent multiAutoSave.sav to player 1"), 2)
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
    EXPECT_EQ(CountInHostLog("which has an existing node"), 0) << ReadFile("q3D.log");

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
