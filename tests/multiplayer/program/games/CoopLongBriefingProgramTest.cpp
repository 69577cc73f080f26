// The end of a cooperative map through the real program: a host in the test's process and two
// clients as child processes, each in a folder of its own with the demo data. The host's player
// ends the map; after the intermission every copy goes through the debriefing to the mission's
// briefing again, the clients on into the map at once, while the host's player reads on for more
// than a minute before he accepts his fit-out. The clients wait for him, however long he takes,
// and every copy then plays the map with the same players. The clients count their waits between
// maps ten times as fast ("-waitrate"), so that their minute and a half passes in seconds.
#include "app/program/ScreenTable.h"
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"

#include "app/program/Program.h"
#include "menus/flow/PlayerConfig.h"
#include "mission/MissionState.h"
#include "multiplayer/GameNetwork.h"

#include <SDL.h>

#include <string>

using namespace programrun;

namespace {

constexpr const char* CoopMission = "Maps/MPCoop/mission.mis";
// How many times as fast the clients count their waits between maps.
constexpr int WaitRate = 10;
// A waiting client notes every fifteenth time it asks again for the running game, asking every two
// seconds: its fourth note comes after 92 seconds of waiting, past the longest bound of any of its
// waits (the minute it gives the host's files).
constexpr int NotesOfALongWait = 4;
constexpr const char* StillWaiting = "No running game from the server yet: asking once more";

class CoopLongBriefingProgramTest : public testing::Test, public ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }
};

TEST_F(CoopLongBriefingProgramTest, BothClientsWaitForAHostWhoReadsHisBriefingForOverAMinute)
{
    RunFolder hostFolder{true};
    std::vector<std::unique_ptr<RunFolder>> folders;
    for (int i = 0; i < 2; ++i)
        folders.push_back(std::make_unique<RunFolder>(true));
    ASSERT_NO_FATAL_FAILURE(
        HostHere(hostFolder, std::string("-s 8 -port 0 -name Host -gametype 1 -skipmenu -straightin -map ") + CoopMission));
    MissionState* mission = Program().mission;
    std::vector<std::unique_ptr<ProgramRun>> clients;
    ASSERT_NO_FATAL_FAILURE(ClientsJoinHere(clients, folders, {"-waitrate", std::to_string(WaitRate)}));
    std::vector<int> loadsBefore;
    for (const auto& client : clients)
        loadsBefore.push_back(client->CountInLog("Loaded the running game from the server"));

    // The host's player ends the map: the intermission runs on every copy.
    ASSERT_TRUE(mission->ExecuteCommand("endgame"));
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->match.IsIntermission(); })) << ReadFile("q3D.log");
    for (const auto& client : clients)
        ASSERT_TRUE(TurnMainLoopUntil([&] { return client->CountInLog("<Network> The map has ended") == 1; }))
            << client->Log();

    // Its half minute passes: the host goes on to the mission again and stops at his fit-out.
    sessionAhead += 31000;
    const std::string order = std::string("The server changes the map to ") + CoopMission;
    ASSERT_TRUE(TurnMainLoopUntil([&] { return CurrentScreen() == Screens().Get<PlayerConfig>(); }))
        << ReadFile("q3D.log");
    std::vector<int> notesBefore;
    for (const auto& client : clients) {
        ASSERT_TRUE(TurnMainLoopUntil([&] { return client->CountInLog(order) == 1; })) << client->Log();
        notesBefore.push_back(client->CountInLog(StillWaiting));
    }

    // He reads on for more than a minute, his program turning its loop, until each client has
    // waited a minute and a half by its clock.
    sessionAhead += 92000;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        ProgramRun& client = *clients[i];
        ASSERT_TRUE(TurnMainLoopUntil([&] {
            return client.CountInLog(StillWaiting) >= notesBefore[i] + NotesOfALongWait || Ended(client);
        })) << client.Log();
    }
    ASSERT_EQ(CurrentScreen(), Screens().Get<PlayerConfig>());
    for (const auto& client : clients) {
        EXPECT_FALSE(Ended(*client)) << client->Log();
        EXPECT_EQ(client->CountInLog("Timed out"), 0) << client->Log();
    }

    // Accept: every copy plays the mission with all three players.
    PressKeyHere(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return CurrentScreen() == mission && mission->roster.controlledCharacter; }))
        << ReadFile("q3D.log");
    for (std::size_t i = 0; i < clients.size(); ++i) {
        ProgramRun& client = *clients[i];
        ASSERT_TRUE(TurnMainLoopUntil([&] {
            return client.CountInLog("Loaded the running game from the server") > loadsBefore[i] || Ended(client);
        })) << client.Log();
        ASSERT_FALSE(Ended(client)) << client.Log();
    }
    ASSERT_TRUE(TurnMainLoopUntil([&] { return EverySquadEverywhere(clients); })) << ReadFile("q3D.log");
    for (int i = 0; i < 60; ++i)
        TurnMainLoop();
    EXPECT_EQ(PlayerSquads(), 3);
    for (const auto& client : clients) {
        EXPECT_EQ(client->Log().find("Connection Lost"), std::string::npos) << client->Log();
        EXPECT_EQ(client->CountInLog("no data"), 0) << client->Log();
    }
    EXPECT_EQ(CountInLogHere("was dropped"), 0) << ReadFile("q3D.log");

    for (const auto& client : clients) {
        client->Signal(SIGTERM);
        const RunResult result = client->Finish();
        EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
    }
}

} // namespace
