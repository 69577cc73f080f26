// A machine slow for seconds keeps its players: the real program hosting here, a join as a child
// process. The host orders a change of map and the join's program stands still for eight seconds
// (stopped, as a machine too loaded to run it would leave it) just as it should load the new map;
// neither side takes the silence for a lost connection, and once the join runs again it loads the
// map and plays it with the host.
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"
#include "tests/multiplayer/program/ProgramMaps.h"

#include "app/program/Program.h"
#include "mission/MissionState.h"
#include "multiplayer/GameNetwork.h"

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

using namespace programrun;

namespace {

constexpr const char* StallNextMap = "Maps/Multiplayer/teams.mpb";

class StalledCopyProgramTest : public testing::Test, public ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }
};

TEST_F(StalledCopyProgramTest, AJoinThatStandsStillForSecondsAtAMapChangeStaysInTheGame)
{
    RunFolder hostFolder{true}, joinFolder{true};
    ASSERT_NO_FATAL_FAILURE(HostHere(hostFolder, std::string("-s 8 -port 0 -name Host -skipmenu -straightin -map ") + ArenaMap));
    MissionState* mission = Program().mission;
    std::unique_ptr<ProgramRun> join;
    ASSERT_NO_FATAL_FAILURE(JoinHere(join, joinFolder, "Alpha", 2));

    mission->match.ServerSendChangeMap(StallNextMap);
    join->Signal(SIGSTOP);
    // The host plays on meanwhile, sending to the join as ever.
    const auto stalledUntil = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (std::chrono::steady_clock::now() < stalledUntil) {
        TurnMainLoop();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    join->Signal(SIGCONT);

    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return (join->CountInLog(std::string(StallNextMap) + " Load Time") == 1 && PlayerSquads() == 2 &&
                SquadsArrived(*join, 2)) ||
               Ended(*join) || CountInLogHere("was dropped") > 0;
    })) << join->Log();
    EXPECT_FALSE(Ended(*join)) << join->Log();
    EXPECT_EQ(CountInLogHere("was dropped"), 0) << ReadFile("q3D.log");
    EXPECT_EQ(join->CountInLog("No data from server"), 0) << join->Log();
    EXPECT_EQ(join->CountInLog("Connection Lost"), 0) << join->Log();
    EXPECT_EQ(Program().network->Server().GetConnectedPlayers(), 2);

    join->Signal(SIGTERM);
    const RunResult result = join->Finish();
    EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
}

} // namespace
