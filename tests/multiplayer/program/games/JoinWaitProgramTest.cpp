// A join from the command line ("-c") waits seven seconds for its host to accept it, through the
// real program on loopback: a host that answers only after six (one still busy loading, here held
// still) is joined, and a host that never answers ends the join with the busy text, which is the
// program's exit message. The join never gives up early as a lost connection.
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/program/ProgramCopies.h"
#include "tests/multiplayer/program/ProgramMaps.h"

#include "platform/net/UdpSocket.h"

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

using namespace programrun;

namespace {

constexpr const char* BusyText =
    "Server busy, unresponsive, or ignoring connection attempts (possibly different version).";
constexpr const char* LostText = "No data from server";

class JoinWaitProgramTest : public testing::Test, public ProgramCopies {};

TEST_F(JoinWaitProgramTest, AJoinWaitsForAHostThatAnswersAfterSixSeconds)
{
    RunFolder hostFolder{true}, joinFolder{true};
    std::unique_ptr<ProgramRun> host;
    const std::string port = StartHostCopy(hostFolder, ArenaMap, host);
    ASSERT_FALSE(port.empty());

    // The host stands still from before the join asks until six seconds after.
    host->Signal(SIGSTOP);
    auto join = StartCopy(joinFolder, {"-c", "127.0.0.1", "-port", port, "-name", "Late", "-skipmenu", "-straightin"});
    const bool asked = join->WaitForLog("Connecting to 127.0.0.1 on UDP port.");
    // The wait is the behaviour under test: a host silent for longer than the layer's old limit.
    if (asked)
        std::this_thread::sleep_for(std::chrono::seconds(6));
    host->Signal(SIGCONT);
    ASSERT_TRUE(asked) << join->Log();

    const bool accepted = join->WaitForLog("Network client: connection request accepted");
    EXPECT_TRUE(accepted) << join->Log();
    EXPECT_EQ(join->CountInLog(LostText), 0) << join->Log();
    EXPECT_EQ(join->CountInLog("Server busy"), 0) << join->Log();
    join->Signal(SIGTERM);
    host->Signal(SIGTERM);
    const RunResult joined = join->Finish();
    host->Finish();
    EXPECT_TRUE(joined.exited) << joined.log << joined.errorOutput;
}

TEST_F(JoinWaitProgramTest, AHostThatNeverAnswersEndsTheJoinWithTheBusyTextAsItsExitMessage)
{
    RunFolder joinFolder{true};
    // A port that takes the join's datagrams and never answers.
    platform::net::UdpSocket silent;
    ASSERT_TRUE(silent.Open("127.0.0.1", 0));
    const auto started = std::chrono::steady_clock::now();
    auto join = StartCopy(joinFolder,
                          {"-c", "127.0.0.1", "-port", std::to_string(silent.GetPort()), "-name", "Lone", "-skipmenu", "-straightin"});
    ASSERT_TRUE(join->WaitForLog("Connecting to 127.0.0.1 on UDP port.")) << join->Log();
    const RunResult result = join->Finish();
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.log.find("Server busy or unresponsive, or ignoring connection attempts (possibly different version)."),
              std::string::npos)
        << result.log;
    EXPECT_EQ(result.log.find(LostText), std::string::npos) << result.log;
    // The exit message is the text shown.
    EXPECT_NE(result.errorOutput.find(BusyText), std::string::npos) << result.errorOutput;
    // The whole wait ran: not a lost connection cut short by the network layer.
    EXPECT_GE(took, std::chrono::seconds(7));
}

} // namespace
