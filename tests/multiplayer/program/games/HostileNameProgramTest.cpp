// A player whose name carries control bytes joins a host: the host runs as a child process, the
// join in this process. The join's own command line gives a name with a bell in it, and then the
// join names itself anew over the network as a changed client could, with a newline and a return:
// the host keeps each name with the control bytes made spaces, so that its log and its notices
// keep one line each and no line of the player's making appears in them.
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"

#include "app/program/Program.h"
#include "multiplayer/GameNetwork.h"
#include "multiplayer/NetworkClient.h"
#include "multiplayer/PlayerSlot.h"
#include "platform/net/BitStream.h"
#include "platform/net/StringCompressor.h"

#include <sstream>
#include <string>

using namespace programrun;

namespace {

class HostileNameProgramTest : public testing::Test, public ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }

    // The log lines that begin with the text.
    static int LinesBeginningWith(const std::string& log, const std::string& text)
    {
        std::istringstream lines(log);
        int found = 0;
        for (std::string line; std::getline(lines, line);)
            found += line.rfind(text, 0) == 0;
        return found;
    }
};

} // namespace

TEST_F(HostileNameProgramTest, TheHostKeepsAPlayersControlBytesOutOfItsLogAndItsNotices)
{
    RunFolder hostFolder{true}, joinFolder{true};
    std::unique_ptr<ProgramRun> host;
    const std::string port = StartHostCopy(hostFolder, "Maps/Demo/Demo.mis", host);
    ASSERT_FALSE(port.empty());

    StartHere(joinFolder, "-c 127.0.0.1 -port " + port + " -name Ev\aJoiner -skipmenu -straightin");
    ASSERT_TRUE(TurnMainLoopUntil([&] { return host->CountInLog("<Network/Client> Ev Joiner has connected.") == 1; }))
        << host->Log();

    // The join names itself past its own options, straight on the network.
    platform::net::BitStream name;
    platform::net::StringCompressor::EncodeString("Mal\nFAKE LINE\r", PlayerSlot::NameSize, name);
    ASSERT_TRUE(Program().network->Client().Interface().Rpc(
        "IP", name.GetData(), std::uint32_t(name.GetNumberOfBitsUsed()), platform::net::PacketPriority::High,
        platform::net::PacketReliability::ReliableOrdered, 0, false));
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return host->CountInLog("<Network/Server> Player slots: ") >= 2 && host->CountInLog(" Mal FAKE LINE ") >= 1;
    })) << host->Log();

    // He leaves; the host's notice names him on one line.
    EndCopyHere();
    ASSERT_TRUE(host->WaitForLog("<Network/Client> Mal FAKE LINE  has disconnected.")) << host->Log();
    host->Signal(SIGTERM);
    const RunResult hosted = host->Finish();
    EXPECT_TRUE(hosted.exited) << hosted.errorOutput;
    EXPECT_EQ(LinesBeginningWith(hosted.log, "FAKE LINE"), 0) << hosted.log;
    for (const char control : {'\a', '\r'})
        EXPECT_EQ(hosted.log.find(control), std::string::npos) << int(control) << "\n" << hosted.log;
}
