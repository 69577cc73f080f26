// A join whose host goes while it loads the next map: the real program hosting here, a join as a
// child process. The host orders a change of map and stops its server while the join stands still
// in the middle of loading it; once the join runs again it finishes the load, finds no host and
// leaves the level with "Connection lost while loading", never playing the map alone nor making
// its game mode.
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"
#include "tests/multiplayer/program/ProgramMaps.h"

#include "app/program/Program.h"
#include "mission/MissionState.h"

#include <signal.h>

#include <atomic>
#include <string>
#include <thread>

using namespace programrun;

namespace {

constexpr const char* HostLostNextMap = "Maps/Multiplayer/teams.mpb";

class HostLostWhileLoadingProgramTest : public testing::Test, public ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }
};

TEST_F(HostLostWhileLoadingProgramTest, AJoinWhoseHostGoesWhileItLoadsLeavesTheLevelWithTheLoadsOwnMessage)
{
    RunFolder hostFolder{true}, joinFolder{true};
    ASSERT_NO_FATAL_FAILURE(HostHere(hostFolder, std::string("-s 8 -port 0 -name Host -skipmenu -straightin -map ") + ArenaMap));
    MissionState* mission = Program().mission;
    std::unique_ptr<ProgramRun> join;
    ASSERT_NO_FATAL_FAILURE(JoinHere(join, joinFolder, "Alpha", 2));

    // The join stands still in its load of the host's next map while the host closes. (A watcher
    // of its own stops it: the host's turns wait for its own load of the map.) It is stopped at
    // the load's first step, so that the whole load lies between the line it waits for and its
    // end, however late a busy machine lets the watcher act.
    std::atomic<bool> stopped{false};
    std::thread watcher([&] {
        if (join->WaitForLog("Loading: Loading Interface Elements", 2)) {
            join->Signal(SIGSTOP);
            stopped = true;
        }
    });
    mission->match.ServerSendChangeMap(HostLostNextMap);
    const bool caught = TurnMainLoopUntil([&] { return stopped.load() || Ended(*join); });
    watcher.join();
    ASSERT_TRUE(caught && stopped) << join->Log();
    ASSERT_EQ(join->CountInLog(std::string(HostLostNextMap) + " Load Time"), 0) << "the join loaded before it stopped";
    mission->EndSession();
    for (int i = 0; i < 5; ++i)
        TurnMainLoop();
    join->Signal(SIGCONT);

    const bool lost = join->WaitForLog("Connection lost while loading");
    join->Signal(SIGTERM);
    const RunResult result = join->Finish();
    EXPECT_TRUE(lost) << result.log;
    EXPECT_NE(result.log.find(std::string(HostLostNextMap) + " Load Time"), std::string::npos) << result.log;
    EXPECT_EQ(result.log.find("Connection Lost"), std::string::npos) << result.log;
    // The game it was to join is gone before its mode is made: none for the map it lost.
    EXPECT_NE(result.log.find(std::string("Game mode 0 made for ") + ArenaMap), std::string::npos) << result.log;
    EXPECT_EQ(result.log.find(std::string("made for ") + HostLostNextMap), std::string::npos) << result.log;
    EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
}

} // namespace
