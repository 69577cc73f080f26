// A cooperative map cycle from one mission to the next through the real program on loopback: the
// host runs in this process (its intermission clock injected), a join started with its menus
// skipped runs as a child process in a folder of its own. The host's mission is won; at the
// intermission's end the host's playlist names the next mission, and both copies load it: the
// host through that mission's briefing and fit-out, the join at once with its default fit-out, and
// so (as a rule) asking for the running game before the host has begun it. The host does not order the join to the map a second time as it
// enters, which would have sent the join, already playing it, back through the debriefing.
#include "app/program/ScreenTable.h"
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"

#include "app/program/Program.h"
#include "menus/flow/PlayerConfig.h"
#include "menus/host/HostConfig.h"
#include "mission/MissionState.h"
#include "multiplayer/GameNetwork.h"
#include "platform/net/NetClock.h"

#include <SDL.h>

#include <fstream>
#include <string>

using namespace programrun;

namespace {

namespace fs = std::filesystem;

constexpr const char* FirstMission = "Maps/MPCoop/mission.mis";
constexpr const char* NextMission = "Maps/Demo/Demo.mis";

class MissionCycleProgramTest : public testing::Test, public ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }
};

TEST_F(MissionCycleProgramTest, BothCopiesGoOnToTheNextMissionOfTheHostsPlaylist)
{
    RunFolder hostFolder{true}, joinFolder{true};
    {
        HostConfig config;
        config.gameType = HostRules::Cooperative;
        config.playlists[HostRules::Cooperative] = {{FirstMission, "Valley Assault"}, {NextMission, "Demo"}};
        std::ofstream(hostFolder.path / "host.cfg", std::ios::binary) << WriteHostConfig(config);
    }
    ASSERT_NO_FATAL_FAILURE(HostHere(hostFolder, std::string("-s 8 -port 0 -name Host -gametype 1 -skipmenu -straightin -map ") + FirstMission));
    MissionState* mission = Program().mission;
    std::unique_ptr<ProgramRun> join;
    ASSERT_NO_FATAL_FAILURE(JoinHere(join, joinFolder, "Alpha", 2));
    const int loadsBefore = join->CountInLog("Loaded the running game from the server");

    // The mission is won: the intermission starts on both copies.
    mission->SetMissionResult(MissionResult::Won);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->match.IsIntermission(); })) << ReadFile("q3D.log");
    ASSERT_TRUE(TurnMainLoopUntil([&] { return join->CountInLog("<Network> The map has ended") == 1; })) << join->Log();

    // Its half minute passes: the host orders everybody to the playlist's next mission, passes
    // its briefing (a server from the command line) and fits out; the join goes into the map at once.
    sessionAhead += 31000;
    const std::string order = std::string("The server changes the map to ") + NextMission;
    ASSERT_TRUE(TurnMainLoopUntil([&] { return CurrentScreen() == Screens().Get<PlayerConfig>(); })) << ReadFile("q3D.log");
    EXPECT_EQ(std::string(mission->MissionFile()), NextMission);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return join->CountInLog(order) == 1; })) << join->Log();

    // The host's player looks at his fit-out a moment, then Accept.
    for (int i = 0; i < 20; ++i)
        TurnMainLoop();
    PressKeyHere(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return CurrentScreen() == mission && mission->roster.controlledCharacter; }))
        << ReadFile("q3D.log");
    EXPECT_EQ(std::string(mission->MissionFile()), NextMission);
    EXPECT_TRUE(Program().network->IsServerActive());

    // The join plays the host's new mission: it loaded the host's running game of it and both
    // players' squads are on both copies.
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return join->CountInLog("Loaded the running game from the server") > loadsBefore && PlayerSquads() == 2 &&
               SquadsArrived(*join, 2);
    })) << "join:\n" << join->Log() << "\nhost:\n" << ReadFile("q3D.log");
    for (int i = 0; i < 60; ++i)
        TurnMainLoop();
    EXPECT_EQ(PlayerSquads(), 2);
    EXPECT_EQ(join->CountInLog(order), 1) << join->Log();
    EXPECT_EQ(join->CountInLog("Timed out"), 0) << join->Log();
    EXPECT_EQ(join->Log().find("Connection Lost"), std::string::npos) << join->Log();
    // Every object of the new mission has one identifier, the host's, on both copies.
    EXPECT_EQ(join->CountInLog("SetID passed"), 0) << join->Log();
    EXPECT_EQ(ReadFile("q3D.log").find("SetID passed"), std::string::npos) << ReadFile("q3D.log");

    join->Signal(SIGTERM);
    const RunResult result = join->Finish();
    EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
}

} // namespace
