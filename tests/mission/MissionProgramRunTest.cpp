// The real program started on the demo mission from the command line, headless: it loads the
// level through the briefing, draws it, and ends with status 0 when the window is closed.
#include "tests/app/ProgramRun.h"

using namespace programrun;

TEST(MissionProgramRunTest, SkipMenuStartsTheDemoMissionAndQuitsWithStatusZero)
{
    for (const char* map : {"Maps/Demo/Demo.mis", "Maps/Demo/area.mpb"}) {
        SCOPED_TRACE(map);
        RunFolder folder(true);
        ProgramRun run(folder.path, {"-win", "-nosound", "-skipmenu", "-straightin", "-map", map});
        const bool loaded = run.WaitForLog(std::string(map).ends_with(".mis") ? "Maps/Demo/area.mpb Load Time: "
                                                                              : "has no squad to place");
        run.Signal(SIGTERM);
        RunResult result = run.Finish();
        EXPECT_TRUE(loaded) << result.log << result.errorOutput;
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.status, 0) << result.log << result.errorOutput;
        EXPECT_EQ(result.log.find("left in memory on shutdown"), std::string::npos) << result.log;
        // The loading screen names each kind of the map's population as it is made, the vehicles last.
        const std::size_t enemies = result.log.find("Loading: Creating Enemies");
        const std::size_t vehicles = result.log.find("Loading: Creating Vehicles");
        EXPECT_NE(enemies, std::string::npos) << result.log;
        EXPECT_NE(vehicles, std::string::npos) << result.log;
        EXPECT_LT(enemies, vehicles) << result.log;
    }
}

// Each multiplayer map of the demo data loads straight from the command line: the deathmatch
// maps alone (no squad to place without a game), the cooperative mission with its squad.
TEST(MissionProgramRunTest, SkipMenuLoadsEachMultiplayerMap)
{
    const struct {
        const char* map;
        const char* loaded;
    } maps[] = {{"Maps/Multiplayer/arena.mpb", "has no squad to place"},
                {"Maps/Multiplayer/teams.mpb", "has no squad to place"},
                {"Maps/Multiplayer/flags.mpb", "has no squad to place"},
                {"Maps/MPCoop/mission.mis", "Maps/MPCoop/coop.mpb Load Time: "}};
    for (const auto& m : maps) {
        SCOPED_TRACE(m.map);
        RunFolder folder(true);
        ProgramRun run(folder.path, {"-win", "-nosound", "-skipmenu", "-straightin", "-map", m.map});
        const bool loaded = run.WaitForLog(m.loaded);
        run.Signal(SIGTERM);
        RunResult result = run.Finish();
        EXPECT_TRUE(loaded) << result.log << result.errorOutput;
        EXPECT_EQ(result.status, 0) << result.log << result.errorOutput;
        EXPECT_EQ(result.log.find("Can't load"), std::string::npos) << result.log;
    }
}
