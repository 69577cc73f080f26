// A match restarted on its map (a one-map playlist) waits the host's "Pregame planning delay"
// before it starts, on the host and on the join that takes the host's countdown.
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramMaps.h"
#include "tests/multiplayer/program/games/MatchSteps.h"

#include "mission/session/MatchStart.h"

#include <string>

using namespace programrun;

namespace {

class PlanningDelayProgramTest : public matchsteps::MatchStepsTest {};

TEST_F(PlanningDelayProgramTest, AMatchRestartedOnItsMapWaitsTheHostsPlanningDelay)
{
    RunFolder hostFolder{true}, joinFolder{true};
    WriteOneMapPlaylist(hostFolder, 0, ArenaMap);
    ASSERT_NO_FATAL_FAILURE(HostHere(
        hostFolder, std::string("-s 8 -port 0 -name Host -cycletime 1 -intermission 23 -skipmenu -straightin -map ") + ArenaMap));
    MissionState* mission = Program().mission;
    std::unique_ptr<ProgramRun> join;
    ASSERT_NO_FATAL_FAILURE(JoinHere(join, joinFolder, "Alpha", 2));

    // The minute runs out; the intermission's half minute is skipped.
    ASSERT_NO_FATAL_FAILURE(RunTimeLimitOutHere(*join));
    sessionAhead += 31000;
    ASSERT_TRUE(TurnMainLoopUntil([&] { return !mission->match.IsIntermission(); })) << ReadFile("q3D.log");
    EXPECT_EQ(std::string(mission->session.missionFile), ArenaMap);
    const std::uint32_t left = mission->match.Start().Remaining(mission->match.SessionNow());
    EXPECT_GT(left, 20000u);
    EXPECT_LE(left, 23000u);
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return join->CountInLog(std::string("The server changes the map to ") + ArenaMap) == 1;
    })) << join->Log();
    for (int i = 0; i < 30; ++i)
        TurnMainLoop();
    EXPECT_EQ(join->CountInLog("ms is longer than"), 0) << join->Log();

    EndJoin(join);
}

} // namespace
