// Two copies of the real program on loopback, started from their command lines as a player would
// start a host ("-s") and a join ("-c"), with the test harness's "-port" so that the host takes a
// free port and the join learns it from the host's log. Both run headless; each ends on its own
// shut-down path when asked to quit.
#include "tests/app/ProgramRun.h"

#include <regex>

using namespace programrun;

namespace {

// The port the host's log names, or an empty text.
std::string ListeningPort(const std::string& log)
{
    std::smatch match;
    static const std::regex listening("Network server: listening on UDP port ([0-9]+) ");
    return std::regex_search(log, match, listening) ? match[1].str() : std::string();
}

// How many frames the log says a waiting screen was shown in, -1 when it does not say.
int FramesShown(const std::string& log, const std::string& backdrop)
{
    std::smatch match;
    const std::regex shown(backdrop + " was shown in ([0-9]+) frames");
    return std::regex_search(log, match, shown) ? std::stoi(match[1].str()) : -1;
}

} // namespace

TEST(NetworkProgramRunTest, HostAndJoinExchangeTheHandshakeAndStaticDataThenDisconnect)
{
    RunFolder hostFolder(true);
    RunFolder joinFolder(true);
    ProgramRun host(hostFolder.path, {"-win", "-nosound", "-nodinput", "-s", "4", "-port", "0"});
    ASSERT_TRUE(host.WaitForLog("Network server: listening on UDP port ")) << host.Log();
    const std::string port = ListeningPort(host.Log());
    ASSERT_FALSE(port.empty()) << host.Log();
    EXPECT_NE(port, "0");

    ProgramRun join(joinFolder.path,
                    {"-win", "-nosound", "-nodinput", "-name", "Joiner", "-c", "127.0.0.1", "-port", port});
    EXPECT_TRUE(join.WaitForLog("Network client: connection request accepted (event 18) by 127.0.0.1:")) << join.Log();
    // The settings come at acceptance; the host's handshake, answering the join's static data, sends
    // them again only if they changed, so the join takes them over once.
    const std::string settingsReceived = "Network client: server settings received (event 24), 2064 bytes, server \"\"";
    EXPECT_TRUE(join.WaitForLog(settingsReceived)) << join.Log();
    // The host has no client of its own before its game starts: the join is its only player, in
    // the slot after the one kept for that client.
    EXPECT_TRUE(host.WaitForLog("Network server: static data (event 24) from player 1,")) << host.Log();
    EXPECT_EQ(host.CountInLog("Network server: new incoming connection (event 19) from 127.0.0.1:"), 1) << host.Log();
    EXPECT_EQ(host.Log().find("Network client: connection request accepted"), std::string::npos) << host.Log();

    join.Signal(SIGTERM);
    const RunResult joined = join.Finish();
    EXPECT_TRUE(joined.exited);
    EXPECT_EQ(joined.status, 0) << joined.log << joined.errorOutput;
    EXPECT_TRUE(host.WaitForLog("has quit (event 21)")) << host.Log();

    host.Signal(SIGTERM);
    const RunResult hosted = host.Finish();
    EXPECT_TRUE(hosted.exited);
    EXPECT_EQ(hosted.status, 0) << hosted.log << hosted.errorOutput;
    EXPECT_EQ(join.CountInLog(settingsReceived), 1) << joined.log;
    // The join showed its connecting screen while it waited for the host, and came through
    // the settings and the host's files without a failure.
    EXPECT_GE(FramesShown(joined.log, "GameData/Menus/Connecting.tga"), 1) << joined.log;
    for (const char* failure : {"Timed out", "Fatal error", "Missing weapon definition"})
        EXPECT_EQ(joined.log.find(failure), std::string::npos) << joined.log;
    // The host waited for its own server on the same screen, saying which step it stood at.
    EXPECT_GE(FramesShown(hosted.log, "GameData/Menus/Connecting.tga"), 1) << hosted.log;
    EXPECT_NE(hosted.log.find("Starting server."), std::string::npos) << hosted.log;
    for (const RunResult* run : {&joined, &hosted}) {
        EXPECT_EQ(run->log.find("unknown packet error"), std::string::npos) << run->log;
        // The layer's own reports (refused or malformed traffic) would follow "Network: " too.
        const std::size_t made = run->log.find("Network: client and server interfaces");
        EXPECT_NE(made, std::string::npos) << run->log;
        EXPECT_EQ(run->log.find("Network: ", made + 1), std::string::npos) << run->log;
    }
}

TEST(NetworkProgramRunTest, JoinWithoutAHostGivesUpAndEndsOnItsOwn)
{
    // A port no server listens on: the join waits its bounded time, logs why and ends as an error.
    RunFolder folder(true);
    ProgramRun join(folder.path, {"-win", "-nosound", "-nodinput", "-c", "127.0.0.1", "-port", "9"});
    const RunResult result = join.Finish();
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1) << result.log << result.errorOutput;
    EXPECT_NE(result.log.find("Server busy or unresponsive, or ignoring connection attempts"), std::string::npos)
        << result.log;
    EXPECT_NE(result.log.find("Connection to 127.0.0.1 failed from the command line."), std::string::npos) << result.log;
    // Its connecting screen was drawn all through the wait, not once before it: a window that
    // froze would show no frame after the first.
    EXPECT_GE(FramesShown(result.log, "GameData/Menus/Connecting.tga"), 3) << result.log;
}

TEST(NetworkProgramRunTest, AJoinWaitingForASilentHostEndsWhenItsWindowIsClosed)
{
    // The program's close request (as a window manager's) is handled inside the wait: the
    // attempt ends at once, not as a busy server after its whole wait.
    RunFolder folder(true);
    ProgramRun join(folder.path, {"-win", "-nosound", "-nodinput", "-c", "127.0.0.1", "-port", "9"});
    ASSERT_TRUE(join.WaitForLog("Connecting to 127.0.0.1 on UDP port.")) << join.Log();
    join.Signal(SIGTERM);
    const RunResult result = join.Finish();
    EXPECT_TRUE(result.exited);
    EXPECT_NE(result.log.find("The connection attempt ended: the program is closing."), std::string::npos)
        << result.log;
    EXPECT_EQ(result.log.find("Server busy"), std::string::npos) << result.log;
}
