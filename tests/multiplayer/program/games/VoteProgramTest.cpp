// Votes between two copies of the real program on loopback: the host runs in this process and its
// player types the vote commands on the chat line with scripted keys; the join runs as a child
// process and writes the votes it hears of to its log. Each vote runs to its result: a kick the
// host's player turns down, a map change whose time runs out, and a map change that passes once
// the join has left and the host's yes is all the votes there are. The host's vote clock is
// moved on by the test, never waited for.
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"

#include "app/framework/Application.h"
#include "app/framework/PlayerSlotTable.h"
#include "mission/input/ChatLine.h"
#include "multiplayer/GameNetwork.h"
#include "platform/net/NetClock.h"
#include "platform/os/Window.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

using namespace programrun;

namespace {

class VoteProgramTest : public testing::Test, protected ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }

    static bool Noticed(const std::string& text)
    {
        for (const auto& notice : Application::Instance()->GetNotices())
            if (notice.text == text)
                return true;
        return false;
    }

    static int SlotNamed(const char* name)
    {
        const PlayerSlotTable* table = Application::Instance()->GetPlayerSlotTable();
        for (int slot = 0; table && slot < 32; ++slot)
            if (table->InUse(slot) && table->Name(slot) && std::strcmp(table->Name(slot), name) == 0)
                return slot;
        return -1;
    }
};

TEST_F(VoteProgramTest, KickAndMapChangeVotesRunBetweenTheHostAndAJoinToTheirResults)
{
    RunFolder hostFolder{true}, alphaFolder{true};
    StartHere(hostFolder, "-s 8 -port 0 -name Host -skipmenu -straightin -map Maps/Demo/Demo.mis");
    MissionState* mission = Program().mission;
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->roster.controlledCharacter != nullptr; })) << ReadFile("q3D.log");
    std::uint32_t skipped = 0; // how far the host's vote clock runs ahead of the real one
    mission->commands.votes.world.now = [&skipped] { return platform::net::GetTime() + skipped; };
    const std::string port = std::to_string(Program().network->Server().GetPort());
    auto alpha = StartCopy(alphaFolder, {"-c", "127.0.0.1", "-port", port, "-name", "Alpha", "-skipmenu", "-straightin"});
    ASSERT_TRUE(TurnMainLoopUntil([&] { return PlayerSquads() == 2 && SquadsArrived(*alpha, 2); }))
        << "host:\n" << ReadFile("q3D.log") << "\njoin:\n" << alpha->Log();
    const int alphaSlot = SlotNamed("Alpha");
    const int hostSlot = Program().network->Client().GetPlayerIndex();
    ASSERT_GE(alphaSlot, 0);
    ASSERT_GE(hostSlot, 0);

    // A kick of Alpha: the join hears of it; the host's "no" leaves one undecided voter, who cannot
    // make the two yes votes needed, so it fails at once and Alpha plays on.
    TypeChatLineHere("/votekick " + std::to_string(alphaSlot));
    ASSERT_TRUE(TurnMainLoopUntil([&] { return alpha->CountInLog("Vote to kick Alpha started") == 1; })) << alpha->Log();
    EXPECT_TRUE(mission->commands.votes.Get(VoteBox::Kick)->IsActive());
    TypeChatLineHere("/kickno");
    ASSERT_TRUE(TurnMainLoopUntil([&] { return Noticed("Vote to kick Alpha failed."); })) << ReadFile("q3D.log");
    EXPECT_FALSE(mission->commands.votes.Get(VoteBox::Kick)->IsActive());
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return alpha->CountInLog("Player " + std::to_string(hostSlot) + " votes no in the vote to kick Alpha") == 1;
    })) << alpha->Log();
    EXPECT_EQ(SlotNamed("Alpha"), alphaSlot);

    // A map change: one yes of two voters is short of the 51 percent; the minute runs out and both
    // copies hear that it failed.
    TypeChatLineHere("/votenextmap");
    ASSERT_TRUE(TurnMainLoopUntil([&] { return alpha->CountInLog("Vote to go to the next map started") == 1; }))
        << alpha->Log();
    TypeChatLineHere("/nextmapyes");
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return alpha->CountInLog("votes yes in the vote to go to the next map") == 1;
    })) << alpha->Log();
    for (int i = 0; i < 10; ++i)
        TurnMainLoop();
    EXPECT_TRUE(mission->commands.votes.Get(VoteBox::NextMap)->IsActive());
    skipped += VoteBox::RequestDuration + 1000;
    ASSERT_TRUE(TurnMainLoopUntil([&] { return Noticed("Vote to change maps failed."); })) << ReadFile("q3D.log");
    ASSERT_TRUE(TurnMainLoopUntil([&] { return alpha->CountInLog("<Network/Client> Map change vote failed.") == 1; }))
        << alpha->Log();

    // Again, and Alpha leaves while it runs: the host's yes is every vote there is, and it passes.
    TypeChatLineHere("/votenextmap");
    ASSERT_TRUE(TurnMainLoopUntil([&] { return alpha->CountInLog("Vote to go to the next map started") == 2; }))
        << alpha->Log();
    TypeChatLineHere("/nextmapyes");
    for (int i = 0; i < 10; ++i)
        TurnMainLoop();
    EXPECT_FALSE(Noticed("Going to next map"));
    alpha->Signal(SIGTERM);
    const RunResult result = alpha->Finish();
    EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
    ASSERT_TRUE(TurnMainLoopUntil([&] { return Noticed("Going to next map"); })) << ReadFile("q3D.log");
    EXPECT_FALSE(mission->commands.votes.Get(VoteBox::NextMap)->IsActive());
}

} // namespace
