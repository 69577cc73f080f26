// A player who comes into the slot of one who had loaded the game has loaded nothing himself: the
// host marks the slot not loaded at his connection, until he has loaded the running game.
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramMaps.h"
#include "tests/multiplayer/program/games/MatchSteps.h"

#include "app/program/Program.h"
#include "mission/session/MatchStart.h"
#include "multiplayer/GameNetwork.h"

#include <string>

using namespace programrun;

namespace {

// Fixture for a host-side check that a slot's loaded flag is cleared when a newcomer connects into
// it after its previous occupant had loaded and left; the host runs in this process and its main
// loop is turned by the test.
class SlotNewcomerProgramTest : public matchsteps::MatchStepsTest {};

TEST_F(SlotNewcomerProgramTest, ANewcomerInTheSlotOfAPlayerWhoHadLoadedHasLoadedNothing)
{
    RunFolder hostFolder{true}, firstFolder{true}, secondFolder{true};
    ASSERT_NO_FATAL_FAILURE(HostHere(hostFolder, std::string("-s 8 -port 0 -name Host -skipmenu -straightin -map ") + ArenaMap));
    MissionState* mission = Program().mission;
    std::unique_ptr<ProgramRun> first, second;
    ASSERT_NO_FATAL_FAILURE(JoinHere(first, firstFolder, "Alpha", 2));
    const int slot = OtherSlot();
    ASSERT_GE(slot, 0);
    // Alpha's load must be recorded first, so a false reading later comes from the newcomer's
    // connection and not from a slot never loaded.
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->match.Start().loaded[slot]; })) << ReadFile("q3D.log");

    EndJoin(first);
    // Waiting for both the connection and the squad to go leaves the slot free before Bravo comes
    // in.
    ASSERT_TRUE(TurnMainLoopUntil([&] { return !Program().network->IsPlayerConnected(slot) && PlayerSquads() == 1; }))
        << ReadFile("q3D.log");
    const std::string connected = "new incoming connection (event 19)";
    // Counting the connections seen so far lets the wait below tell Bravo's arrival from Alpha's.
    const int before = CountInLogHere(connected);
    second = StartCopy(secondFolder, {"-c", "127.0.0.1", "-port", HostPortHere(), "-name", "Bravo", "-skipmenu", "-straightin"});
    ASSERT_TRUE(TurnMainLoopUntil([&] { return CountInLogHere(connected) > before; })) << ReadFile("q3D.log");
    // If Bravo lands in another slot, the loaded checks below would read the wrong slot.
    ASSERT_TRUE(Program().network->IsPlayerConnected(slot)) << "Bravo took another slot";
    // Read right at the connection, before Bravo can have loaded anything.
    EXPECT_FALSE(mission->match.Start().loaded[slot]);
    EXPECT_TRUE(TurnMainLoopUntil([&] { return mission->match.Start().loaded[slot] && SquadsArrived(*second, 2); }))
        << ReadFile("q3D.log") << "\nBravo:\n" << second->Log();

    EndJoin(second);
}

} // namespace
