// Three copies of the real program on loopback: the host runs in this process (so that the test
// can act as the host's administrator), two joins run as child processes, each in its own working
// folder with the demo data and on the free ports the host takes. Every wait turns the host's main
// loop and ends on the joins' own log lines, bounded by the run harness's limit.
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/program/MainLoopTurns.h"

#include "app/framework/Application.h"
#include "app/program/Program.h"
#include "multiplayer/GameNetwork.h"
#include "multiplayer/handlers/ConnectionHandlers.h"
#include "platform/os/Messages.h"
#include "platform/os/Window.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

using namespace programrun;

namespace {

namespace fs = std::filesystem;

class SessionProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        fs::current_path(hostFolder.path);
        ASSERT_EQ(StartProgram("-joinatonce -win -w 400 -h 300 -nosound -nodinput -s 8 -port 0 -name Host "
                               "-servername \"Test Server\" -motd Welcome -respawnrate 4000"),
                  ProgramStarted)
            << ReadFile("q3D.log");
        network = Program().network.get();
        ASSERT_NE(network, nullptr);
        ASSERT_TRUE(network->IsServerActive());
        // The host's own client joins as the host screen's start connects it.
        Program().mission->RequestClient(true);
        Program().mission->joining.StartServer();
        ASSERT_TRUE(network->IsClientConnected());
        port = std::to_string(network->Server().GetPort());
    }

    void TearDown() override
    {
        EXPECT_EQ(ShutDownProgram(0), 0);
        fs::current_path(previous);
    }

    static void Turn() { TurnMainLoop(); }

    bool TurnUntil(const std::function<bool()>& done) { return TurnMainLoopUntil(done); }

    std::unique_ptr<ProgramRun> Join(const RunFolder& folder, const char* name)
    {
        return std::make_unique<ProgramRun>(
            folder.path, std::vector<std::string>{"-win", "-w", "400", "-h", "300", "-nosound", "-nodinput", "-c",
                                                  "127.0.0.1", "-port", port, "-name", name});
    }

    // The host's slot table as the logs write it.
    static std::string HostSlots()
    {
        const PlayerSlotTable* slots = Application::Instance()->GetPlayerSlotTable();
        std::string summary;
        for (int i = 0; slots && i < Application::PlayerSlotCount; ++i) {
            if (!slots->InUse(i))
                continue;
            const char* name = slots->Name(i);
            summary += (summary.empty() ? "" : ", ") + std::to_string(i) + " " + (name ? name : "");
        }
        return summary;
    }

    static int SlotOf(const char* name)
    {
        const PlayerSlotTable* slots = Application::Instance()->GetPlayerSlotTable();
        for (int i = 0; slots && i < Application::PlayerSlotCount; ++i)
            if (const char* slotName = slots->Name(i); slotName && std::string(slotName) == name)
                return i;
        return -1;
    }

    // The last slot table a join logged.
    static std::string LastSlots(const ProgramRun& run)
    {
        const std::string log = run.Log();
        const std::string mark = "<Network/Client> Player slots: ";
        const std::size_t at = log.rfind(mark);
        if (at == std::string::npos)
            return std::string();
        const std::size_t end = log.find_first_of("\r\n", at);
        return log.substr(at + mark.size(), end - at - mark.size());
    }

    RunFolder hostFolder{true};
    RunFolder alphaFolder{true};
    RunFolder bravoFolder{true};
    RunFolder lateFolder{true};
    RunFolder deltaFolder{true};
    fs::path previous;
    GameNetwork* network = nullptr;
    std::string port;
};

TEST_F(SessionProgramTest, HandshakeSlotsSettingsKickAndBanAcrossThreeCopies)
{
    auto alpha = Join(alphaFolder, "Alpha");
    auto bravo = Join(bravoFolder, "Bravo");

    // The handshake: each join is accepted, names itself and gets the table; all three agree.
    ASSERT_TRUE(TurnUntil([&] { return SlotOf("Alpha") >= 0 && SlotOf("Bravo") >= 0 && SlotOf("Host") >= 0; }))
        << ReadFile("q3D.log");
    const std::string expected = HostSlots();
    ASSERT_TRUE(TurnUntil([&] { return LastSlots(*alpha) == expected && LastSlots(*bravo) == expected; }))
        << "host: " << expected << "\nAlpha: " << alpha->Log() << "\nBravo: " << bravo->Log();

    // The settings: the joins hold the host's record byte for byte and show its name and message.
    char digest[16];
    std::snprintf(digest, sizeof digest, "%08x",
                  unsigned(handlers::RecordDigest(network->Server().Interface().GetStaticServerData())));
    for (ProgramRun* run : {alpha.get(), bravo.get()}) {
        ASSERT_TRUE(TurnUntil([&] { return run->CountInLog("Waiting for the host: server \"Test Server\", message \"Welcome\"") == 1; }))
            << run->Log();
        EXPECT_NE(run->Log().find(std::string("server \"Test Server\", record ") + digest), std::string::npos)
            << run->Log();
        EXPECT_EQ(run->Log().find("unknown packet error"), std::string::npos) << run->Log();
    }

    // The host's own player is neither kicked nor banned.
    const int own = network->Client().GetPlayerIndex();
    EXPECT_FALSE(network->KickPlayer(own));
    network->BanPlayer(own, true);
    EXPECT_EQ(HostSlots(), expected);
    EXPECT_FALSE(fs::exists(hostFolder.path / "Banned.txt"));

    // A kick: Alpha is told and leaves for the main menu, Bravo hears of it, the host frees the slot.
    const int alphaSlot = SlotOf("Alpha");
    EXPECT_TRUE(network->KickPlayer(alphaSlot));
    EXPECT_EQ(SlotOf("Alpha"), -1);
    ASSERT_TRUE(TurnUntil([&] { return alpha->CountInLog("<Network/Client> You have been kicked out of the server.") == 1; }))
        << alpha->Log();
    ASSERT_TRUE(TurnUntil([&] { return bravo->CountInLog("<Network/Client> Alpha has been kicked out of the server.") == 1; }))
        << bravo->Log();

    // A player who quits.
    auto delta = Join(deltaFolder, "Delta");
    ASSERT_TRUE(TurnUntil([&] { return SlotOf("Delta") >= 0 && LastSlots(*delta) == HostSlots(); })) << delta->Log();
    delta->Signal(SIGTERM);
    const RunResult quit = delta->Finish();
    EXPECT_TRUE(quit.exited) << quit.log << quit.errorOutput;
    ASSERT_TRUE(TurnUntil([&] { return SlotOf("Delta") == -1; })) << ReadFile("q3D.log");

    // A subnet ban: the entry goes to the file, Bravo is told he is banned (not merely kicked), and
    // a new join from the subnet is refused.
    network->BanPlayer(SlotOf("Bravo"), false);
    EXPECT_EQ(ReadFile(hostFolder.path / "Banned.txt"), "127.0.0.*\n");
    ASSERT_TRUE(TurnUntil([&] { return bravo->CountInLog("<Network/Client> You have been banned from this server.") == 1; }))
        << bravo->Log();
    EXPECT_EQ(bravo->CountInLog("You have been kicked out of the server."), 0) << bravo->Log();

    // The host's notices name the players who were kicked, banned or left: its own client hears
    // of them after the host has freed their slots.
    const char* hostNotices[] = {
        "<Network/Server> Alpha (127.0.0.1) has been kicked.",
        "<Network/Client> Alpha has been kicked out of the server.",
        "<Network/Server> Delta (127.0.0.1) has quit.",
        "<Network/Client> Delta has disconnected.",
        "<Network/Client> Bravo has been subnet banned from the server.",
        "<Network/Server> Bravo (127.0.0.1) has been kicked.",
        "<Network/Client> Bravo has been kicked out of the server.",
    };
    for (const char* notice : hostNotices)
        EXPECT_TRUE(TurnUntil([&] { return ReadFile("q3D.log").find(notice) != std::string::npos; }))
            << notice << "\n" << ReadFile("q3D.log");
    EXPECT_EQ(ReadFile("q3D.log").find("Bexal Player"), std::string::npos) << ReadFile("q3D.log");
    auto late = Join(lateFolder, "Charlie");
    ASSERT_TRUE(TurnUntil([&] { return late->CountInLog("<Network/Client> You have been banned from this server.") == 1; }))
        << late->Log();
    EXPECT_EQ(SlotOf("Charlie"), -1);

    // Joined from the command line, each ends by itself once it is back at the menus, and the
    // reason it was dropped stays on screen as the program's closing message.
    const struct {
        ProgramRun* run;
        const char* reason;
    } ends[] = {{alpha.get(), "You have been kicked out of the server."},
                {bravo.get(), "You have been banned from this server"},
                {late.get(), "You have been banned from this server"}};
    for (const auto& end : ends) {
        const RunResult result = end.run->Finish();
        EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
        EXPECT_FALSE(result.killed) << result.log;
        EXPECT_NE(result.errorOutput.find(std::string("Message: ") + end.reason), std::string::npos)
            << result.errorOutput;
    }
}

} // namespace
