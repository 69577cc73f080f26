// Two players of one name join a host that does not allow duplicate names (the host screen's
// default): the host runs in the test's process, the two joins as child processes. The second
// "Player" plays as "Player(2)" on every machine, and the host's notices of his arrival, his chat
// line and his leaving name him, not the first.
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"

#include "app/framework/Application.h"
#include "app/framework/PlayerSlotTable.h"
#include "multiplayer/GameNetwork.h"
#include "protocol/Record.h"
#include "protocol/SessionRecords.h"

#include <memory>
#include <string>
#include <vector>

using namespace programrun;

namespace {

class DuplicateNamesProgramTest : public testing::Test, public ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }

    // The host's slot of the player of that name, -1 when none.
    static int HostSlotOf(const std::string& name)
    {
        const PlayerSlotTable* slots = Application::Instance()->GetPlayerSlotTable();
        for (int i = 0; slots && i < Application::PlayerSlotCount; ++i)
            if (const char* slotName = slots->Name(i); slotName && name == slotName)
                return i;
        return -1;
    }
};

} // namespace

TEST_F(DuplicateNamesProgramTest, ASecondPlayerOfOneNamePlaysUnderANameOfHisOwnAndTheNoticesNameHim)
{
    RunFolder hostFolder{true}, firstFolder{true}, secondFolder{true};
    ASSERT_NO_FATAL_FAILURE(HostHere(hostFolder, "-s 8 -port 0 -name Host -skipmenu -straightin -map Maps/Multiplayer/arena.mpb"));
    std::unique_ptr<ProgramRun> first, second;
    ASSERT_NO_FATAL_FAILURE(JoinHere(first, firstFolder, "Player", 2));
    ASSERT_NO_FATAL_FAILURE(JoinHere(second, secondFolder, "Player", 3));

    const int firstSlot = HostSlotOf("Player");
    const int secondSlot = HostSlotOf("Player(2)");
    ASSERT_GE(firstSlot, 0) << ReadFile("q3D.log");
    ASSERT_GE(secondSlot, 0) << ReadFile("q3D.log");
    EXPECT_NE(firstSlot, secondSlot);
    EXPECT_EQ(CountInLogHere("<Network/Server> The name Player is taken: player " + std::to_string(secondSlot) +
                             " plays as Player(2)"),
              1)
        << ReadFile("q3D.log");
    // Each arrival is told once, under the name the player plays as.
    ASSERT_TRUE(TurnMainLoopUntil([] { return CountInLogHere("<Network/Client> Player(2) has connected.") == 1; }))
        << ReadFile("q3D.log");
    EXPECT_EQ(CountInLogHere("<Network/Client> Player has connected."), 1) << ReadFile("q3D.log");
    // The second player's own copy and the first's know him by it too.
    for (ProgramRun* run : {first.get(), second.get()})
        ASSERT_TRUE(TurnMainLoopUntil([&] {
            return run->Log().find(std::to_string(secondSlot) + " Player(2)") != std::string::npos;
        })) << run->Log();

    // His chat line, as the host takes it from his slot, is shown under his name.
    std::vector<std::uint8_t> line =
        protocol::Encode(protocol::ChatRecord::Line("hello from the second", -1, false), protocol::Chat);
    Program().network->ServerDispatcher().Dispatch(line.data(), line.size(), std::uint16_t(secondSlot));
    ASSERT_TRUE(TurnMainLoopUntil([] { return CountInLogHere("Player(2): hello from the second") == 1; }))
        << ReadFile("q3D.log");
    EXPECT_EQ(CountInLogHere("Player: hello from the second"), 0) << ReadFile("q3D.log");

    // He leaves: the host says it was he, and the first player plays on.
    second->Signal(SIGTERM);
    const RunResult result = second->Finish();
    EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
    ASSERT_TRUE(TurnMainLoopUntil([] { return CountInLogHere("<Network/Client> Player(2) has disconnected.") == 1; }))
        << ReadFile("q3D.log");
    EXPECT_EQ(CountInLogHere("<Network/Client> Player has disconnected."), 0) << ReadFile("q3D.log");
    EXPECT_EQ(HostSlotOf("Player"), firstSlot);
    EXPECT_EQ(HostSlotOf("Player(2)"), -1);
}
