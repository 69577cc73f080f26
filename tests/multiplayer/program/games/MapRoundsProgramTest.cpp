// The rounds of a map and the match of each map through the real program on loopback: the host
// runs in this process (its frame clock and its intermission clock injected), a join runs as a
// child process in a folder of its own. With several games per map the match restarts on its map
// until the rounds are played, counting them, and then goes on to the playlist's next map; a new
// map starts its match from no scores; at a team game's time limit the game mode says who won.
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramMaps.h"
#include "tests/multiplayer/program/games/MatchSteps.h"

#include "mission/rules/MissionRoster.h"

#include <string>

using namespace programrun;

namespace {

constexpr const char* TeamsMap = "Maps/Multiplayer/teams.mpb";

class MapRoundsProgramTest : public matchsteps::MatchStepsTest {
protected:
    // The host screen's deathmatch playlist: the arena, then the teams' valley.
    static void WriteTwoMapPlaylist(const RunFolder& folder)
    {
        HostConfig config;
        config.playlists[0] = {{ArenaMap, "Valley Arena"}, {TeamsMap, "Valley Teams"}};
        std::ofstream(folder.path / "host.cfg", std::ios::binary) << WriteHostConfig(config);
    }

    // The start countdown now running here is over.
    void SkipStartCountdown()
    {
        MissionState* mission = Program().mission;
        sessionAhead += 60000;
        ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->match.Start().countdownEnd == 0; })) << ReadFile("q3D.log");
    }

    // The host's one-minute time limit run out at a quarter second a frame, until the join has
    // heard of the map's end for the `ended`th time.
    void RunTimeLimitOut(const ProgramRun& join, int ended)
    {
        MissionState* mission = Program().mission;
        injectedclock::Inject(mission, [] { return 0.25f; });
        ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->match.IsIntermission(); })) << ReadFile("q3D.log");
        injectedclock::Inject(mission, [] { return 1.0f / 30.0f; });
        ASSERT_TRUE(TurnMainLoopUntil([&] { return join.CountInLog("<Network> The map has ended") >= ended; }))
            << join.Log();
    }

    // The intermission's half minute passes; the next round or map is under way here.
    void EndIntermission()
    {
        MissionState* mission = Program().mission;
        sessionAhead += 31000;
        ASSERT_TRUE(TurnMainLoopUntil([&] { return !mission->match.IsIntermission() && mission->IsLevelRunning(); }))
            << ReadFile("q3D.log");
    }
};

class GamesPerMapProgramTest : public MapRoundsProgramTest, public testing::WithParamInterface<int> {};

TEST_P(GamesPerMapProgramTest, TheMatchRestartsOnItsMapUntilItsRoundsArePlayedThenGoesToTheNextMap)
{
    const int rounds = GetParam();
    RunFolder hostFolder{true}, joinFolder{true};
    WriteTwoMapPlaylist(hostFolder);
    ASSERT_NO_FATAL_FAILURE(HostHere(hostFolder, "-s 8 -port 0 -name Host -cycletime 1 -rounds " + std::to_string(rounds) +
                                                     " -skipmenu -straightin -map " + ArenaMap));
    MissionState* mission = Program().mission;
    std::unique_ptr<ProgramRun> join;
    ASSERT_NO_FATAL_FAILURE(JoinHere(join, joinFolder, "Alpha", 2));
    EXPECT_EQ(mission->match.GetRoundsPerMap(), rounds);

    for (int played = 1; played < rounds; ++played) {
        SCOPED_TRACE("round " + std::to_string(played));
        ASSERT_NO_FATAL_FAILURE(RunTimeLimitOut(*join, played));
        EXPECT_EQ(mission->match.MissionCounter(), played);
        ASSERT_NO_FATAL_FAILURE(EndIntermission());
        // Another round on the same map, the rounds played counted on both copies.
        EXPECT_EQ(std::string(mission->session.missionFile), ArenaMap);
        EXPECT_EQ(mission->match.MissionCounter(), played);
        EXPECT_EQ(mission->GetMissionResult(), MissionResult::Running);
        EXPECT_EQ(CountInLogHere("(another round; " + std::to_string(played) + " played)"), 1) << ReadFile("q3D.log");
        const std::string restarted =
            "The match restarts from the automatic save. Games already played on this map: " + std::to_string(played) + ".";
        ASSERT_TRUE(TurnMainLoopUntil([&] { return join->CountInLog(restarted) == 1; }))
            << "join:\n" << join->Log() << "\nhost:\n" << ReadFile("q3D.log");
        // Both players play the new round.
        ASSERT_TRUE(TurnMainLoopUntil([&] { return PlayerSquads() == 2; })) << ReadFile("q3D.log");
        ASSERT_NO_FATAL_FAILURE(SkipStartCountdown());
    }
    // The last round of the map: the playlist's next map, its rounds counted from none.
    ASSERT_NO_FATAL_FAILURE(RunTimeLimitOut(*join, rounds));
    ASSERT_NO_FATAL_FAILURE(EndIntermission());
    EXPECT_EQ(std::string(mission->session.missionFile), TeamsMap);
    EXPECT_EQ(mission->match.MissionCounter(), 0);
    EXPECT_EQ(CountInLogHere(std::string("The map cycle goes on to ") + TeamsMap + " (the next map)"), 1)
        << ReadFile("q3D.log");
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return join->CountInLog(std::string("The server changes the map to ") + TeamsMap) == 1 &&
               join->CountInLog(std::string(TeamsMap) + " Load Time") == 1;
    })) << "join:\n" << join->Log() << "\nhost:\n" << ReadFile("q3D.log");
    EXPECT_EQ(join->CountInLog("The match restarts from the automatic save"), rounds - 1) << join->Log();
    EXPECT_EQ(join->CountInLog(std::string("The server changes the map to ") + ArenaMap), 0) << join->Log();
    EXPECT_TRUE(TurnMainLoopUntil([&] { return PlayerSquads() == 2; })) << ReadFile("q3D.log");

    EndJoin(join);
}

INSTANTIATE_TEST_SUITE_P(Rounds, GamesPerMapProgramTest, testing::Values(2, 3),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "PerMap"; });

// The host's soldier kills the join's and reaches the score limit: the next map's match starts
// from no scores and no deaths, on the host and in the running game the join takes, and runs.
TEST_F(MapRoundsProgramTest, TheNextMapsMatchStartsFromNoScoresAndRuns)
{
    RunFolder hostFolder{true}, joinFolder{true};
    WriteTwoMapPlaylist(hostFolder);
    ASSERT_NO_FATAL_FAILURE(HostHere(hostFolder, std::string("-s 8 -port 0 -name Host -cyclescore 1 -skipmenu -straightin -map ") + ArenaMap));
    MissionState* mission = Program().mission;
    std::unique_ptr<ProgramRun> join;
    ASSERT_NO_FATAL_FAILURE(JoinHere(join, joinFolder, "Alpha", 2));
    EXPECT_TRUE(TurnMainLoopUntil([&] { return join->CountInLog("The running game's scores: top score 0, most deaths 0") == 1; }))
        << join->Log();
    ASSERT_NO_FATAL_FAILURE(SkipStartCountdown());

    const int alpha = OtherSlot();
    ASSERT_GE(alpha, 0);
    ASSERT_NE(mission->roster.localSquad, nullptr);
    // The host's player scores a kill of Alpha's soldier.
    mission->roster.AddKill(mission->roster.localSquad->playerSlot, mission->roster.localTeam);
    mission->roster.AddDeath(alpha);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->match.IsIntermission(); })) << ReadFile("q3D.log");
    EXPECT_EQ(mission->roster.GetTopScore(0), 1);
    EXPECT_EQ(mission->roster.GetDeaths(alpha), 1);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return join->CountInLog("<Network> The map has ended") == 1; })) << join->Log();

    ASSERT_NO_FATAL_FAILURE(EndIntermission());
    ASSERT_EQ(std::string(mission->session.missionFile), TeamsMap);
    for (int slot = 0; slot < MissionRoster::PlayerSlots; ++slot) {
        EXPECT_EQ(mission->roster.GetScore(slot), 0) << slot;
        EXPECT_EQ(mission->roster.GetDeaths(slot), 0) << slot;
        EXPECT_EQ(mission->roster.GetKills(slot), 0) << slot;
    }
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return join->CountInLog(std::string(TeamsMap) + " Load Time") == 1 &&
               join->CountInLog("The running game's scores: top score 0, most deaths 0") == 2;
    })) << "join:\n" << join->Log() << "\nhost:\n" << ReadFile("q3D.log");
    EXPECT_EQ(join->CountInLog("The running game's scores: top score 1"), 0) << join->Log();

    // The match of the new map runs: its clock goes on and the score limit does not end it again.
    ASSERT_TRUE(TurnMainLoopUntil([&] { return PlayerSquads() == 2; })) << ReadFile("q3D.log");
    ASSERT_NO_FATAL_FAILURE(SkipStartCountdown());
    injectedclock::Inject(mission, [] { return 0.25f; });
    for (int i = 0; i < 40; ++i)
        TurnMainLoop();
    injectedclock::Inject(mission, [] { return 1.0f / 30.0f; });
    EXPECT_GT(mission->match.GameClock(), 5.0f);
    EXPECT_FALSE(mission->match.IsIntermission());
    EXPECT_EQ(mission->GetMissionResult(), MissionResult::Running);
    EXPECT_EQ(std::string(mission->session.missionFile), TeamsMap);

    EndJoin(join);
}

// A team game's time limit: the host's team leads by a kill. The mode decides on each copy: the
// host has won (no taps), the join's team has lost.
TEST_F(MapRoundsProgramTest, AtATeamGamesTimeLimitTheLeadingTeamWins)
{
    RunFolder hostFolder{true}, joinFolder{true};
    WriteOneMapPlaylist(hostFolder, 0, TeamsMap);
    ASSERT_NO_FATAL_FAILURE(
        HostHere(hostFolder, std::string("-s 8 -port 0 -name Host -cycletime 1 -numteams 2 -skipmenu -straightin -map ") + TeamsMap));
    MissionState* mission = Program().mission;
    std::unique_ptr<ProgramRun> join;
    ASSERT_NO_FATAL_FAILURE(JoinHere(join, joinFolder, "Alpha", 2));
    const int alpha = OtherSlot();
    ASSERT_GE(alpha, 0);
    Player* other = LeaderOf(alpha);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other->team, mission->roster.localTeam) << "the join is on the other team";
    ASSERT_NE(mission->roster.localSquad, nullptr);
    // The host's player scores a kill of Alpha's soldier: his team leads.
    mission->roster.AddKill(mission->roster.localSquad->playerSlot, mission->roster.localTeam);
    mission->roster.AddDeath(alpha);
    ASSERT_EQ(mission->roster.GetTeamScore(mission->roster.localTeam), 1);

    ASSERT_NO_FATAL_FAILURE(RunTimeLimitOut(*join, 1));
    EXPECT_EQ(mission->GetMissionResult(), MissionResult::Won);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return CountInLogHere("The mission ends with result") == 1; })) << ReadFile("q3D.log");
    EXPECT_EQ(CountInLogHere("Taps.ogg"), 0) << ReadFile("q3D.log");
    ASSERT_TRUE(TurnMainLoopUntil([&] { return join->CountInLog("The mission ends with result") == 1; })) << join->Log();
    EXPECT_EQ(join->CountInLog("The mission ends with result 1 (Sound/Music/Taps.ogg)"), 1) << join->Log();

    EndJoin(join);
}

} // namespace
