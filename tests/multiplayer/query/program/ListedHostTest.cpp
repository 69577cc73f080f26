// The real program hosting in the test's process with its listing switch on: its query responder
// answers a browser on loopback while it hosts and closes with the session, and the master server
// lists it for the players' server list.
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/platform/net/MasterProgram.h"

#include "app/framework/Application.h"
#include "app/program/Program.h"
#include "menus/host/MasterListing.h"
#include "mission/MissionState.h"
#include "multiplayer/GameNetwork.h"
#include "platform/net/MasterClient.h"
#include "platform/net/NetTypes.h"
#include "platform/net/UdpSocket.h"

#include <chrono>
#include <string>

using namespace programrun;

namespace {

namespace fs = std::filesystem;

class ListedHostTest : public testing::Test {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        fs::current_path(hostFolder.path);
        ASSERT_TRUE(browser.Open("127.0.0.1", 0));
    }
    void TearDown() override
    {
        EXPECT_EQ(ShutDownProgram(0), 0);
        fs::current_path(previous);
    }

    // Sends the query to the host's query port and turns the main loop until "\\final\\" comes.
    std::string Ask(const std::string& query, std::uint16_t port)
    {
        platform::net::UdpEndpoint to;
        EXPECT_TRUE(platform::net::ParseAddress("127.0.0.1", to.address));
        to.port = port;
        EXPECT_TRUE(browser.SendTo(query.data(), query.size(), to));
        std::string answer;
        TurnMainLoopUntil([&] {
            char buffer[2048];
            platform::net::UdpSocket::Datagram datagram;
            while (browser.Receive(buffer, sizeof buffer, datagram, 1))
                answer.append(buffer, datagram.length);
            return answer.find("\\final\\") != std::string::npos;
        });
        return answer;
    }

    RunFolder hostFolder{true};
    fs::path previous;
    platform::net::UdpSocket browser;
};

} // namespace

TEST_F(ListedHostTest, AListedHostAnswersQueriesUntilTheSessionEnds)
{
    ASSERT_EQ(StartProgram("-joinatonce -win -w 400 -h 300 -nosound -nodinput -s 8 -port 0 -name Host "
                           "-servername \"Listed Server\" -listongamespy"),
              ProgramStarted)
        << ReadFile("q3D.log");
    GameNetwork* network = Program().network.get();
    ASSERT_NE(network, nullptr);
    ASSERT_TRUE(network->IsServerActive());
    ASSERT_TRUE(TurnMainLoopUntil([network] { return network->Reporting() != nullptr; })) << ReadFile("q3D.log");
    const std::uint16_t queryPort = network->Reporting()->GetQueryPort();
    EXPECT_NE(ReadFile("q3D.log").find("GameSpy responder: answering queries on UDP port " + std::to_string(queryPort) +
                                       ", heartbeats to 127.0.0.1:27900"),
              std::string::npos)
        << ReadFile("q3D.log");

    const std::string answer = Ask("\\basic\\\\info\\", queryPort);
    EXPECT_EQ(answer.rfind("\\gamename\\bexal\\gamever\\1.0\\location\\0\\hostname\\Listed Server\\hostport\\" +
                               std::to_string(network->Server().GetPort()) + "\\",
                           0),
              0u)
        << answer;
    // A host started from the command line has no client of its own until he starts his game.
    EXPECT_NE(answer.find("\\numplayers\\0\\maxplayers\\8\\"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\\queryid\\1.1"), std::string::npos) << answer;

    MissionState::Instance()->EndSession();
    EXPECT_EQ(network->Reporting(), nullptr);
    platform::net::UdpSocket again;
    EXPECT_TRUE(again.Open("127.0.0.1", queryPort)) << again.GetLastError();
}

TEST_F(ListedHostTest, AnUnlistedHostRunsNoResponder)
{
    ASSERT_EQ(StartProgram("-joinatonce -win -w 400 -h 300 -nosound -nodinput -s 8 -port 0 -name Host -donotlistongamespy"),
              ProgramStarted)
        << ReadFile("q3D.log");
    GameNetwork* network = Program().network.get();
    ASSERT_NE(network, nullptr);
    for (int turn = 0; turn < 20; ++turn)
        TurnMainLoop();
    EXPECT_EQ(network->Reporting(), nullptr);
    EXPECT_EQ(ReadFile("q3D.log").find("GameSpy responder"), std::string::npos);
}

// Hosted from the command line with "-listongamespy" and playing at once, the host is on the master server's list (the
// built master-server program on its fixed port, as the address file's default names it) with the
// name it was given.
TEST_F(ListedHostTest, ACommandLineHostThatAsksToBeListedIsOnTheMastersList)
{
    nettest::MasterProgram master(std::to_string(masterlisting::MasterPort).c_str());
    if (master.WaitForPort() != masterlisting::MasterPort)
        GTEST_SKIP() << "the master server's port is taken: " << master.ErrorOutput();
    // Straight into the map: the host screen, which lists a host it starts, is never shown.
    ASSERT_EQ(StartProgram("-joinatonce -win -w 400 -h 300 -nosound -nodinput -s 8 -port 0 -name Host "
                           "-servername \"Listed Server\" -listongamespy -skipmenu -straightin -map Maps/Multiplayer/arena.mpb"),
              ProgramStarted)
        << ReadFile("q3D.log");
    ASSERT_TRUE(Program().network->IsServerActive());
    ASSERT_EQ(Application::Instance()->GetState(), MissionState::Instance());

    // A player's server list asks the master server for a new list until the host is on it.
    platform::net::MasterClient browser;
    ASSERT_TRUE(browser.Connect("127.0.0.1", masterlisting::MasterPort, 0, 0)) << browser.GetLastError();
    std::string name;
    const bool listed = TurnMainLoopUntil([&] {
        browser.Update(1);
        if (!browser.IsConnected())
            return false;
        if (browser.GetServerCount() == 1 && browser.GetRuleText(0, "Host Name", name) && name == "Listed Server")
            return true;
        browser.RequestServerList();
        return false;
    });
    ASSERT_TRUE(listed) << "servers listed: " << browser.GetServerCount() << ", host name \"" << name << "\"\n"
                        << master.ErrorOutput() << ReadFile("q3D.log");
    std::string text;
    EXPECT_TRUE(browser.GetRuleText(0, "Game", text) && text == masterlisting::GameName) << text;
    EXPECT_TRUE(browser.GetRuleText(0, "IP", text) && text == "127.0.0.1") << text;
    std::int32_t players = 0;
    EXPECT_TRUE(browser.GetRuleInt(0, "Max Players", players) && players == 8) << players;

    browser.Disconnect(100);
    EXPECT_EQ(master.Stop(), 0) << master.ErrorOutput();
}

// A listed host on a port of its own ("-port 0", a free one) announces that port as its game port,
// names the map its level loads, and keeps the number of its players current as they join.
TEST_F(ListedHostTest, AListedHostAnnouncesItsOwnPortItsMapAndItsPlayersAsTheyJoin)
{
    nettest::MasterProgram master(std::to_string(masterlisting::MasterPort).c_str());
    if (master.WaitForPort() != masterlisting::MasterPort)
        GTEST_SKIP() << "the master server's port is taken: " << master.ErrorOutput();
    ASSERT_EQ(StartProgram("-joinatonce -win -w 400 -h 300 -nosound -nodinput -s 8 -port 0 -name Host "
                           "-servername \"Moved Server\" -listongamespy -skipmenu -straightin -map Maps/Multiplayer/arena.mpb"),
              ProgramStarted)
        << ReadFile("q3D.log");
    const std::uint16_t gamePort = Program().network->Server().GetPort();
    ASSERT_NE(gamePort, 0);
    ASSERT_NE(gamePort, masterlisting::GamePort) << "the free port the system gave is the default one";

    platform::net::MasterClient browser;
    ASSERT_TRUE(browser.Connect("127.0.0.1", masterlisting::MasterPort, 0, 0)) << browser.GetLastError();
    std::int32_t players = -1;
    // The master server's list until the host is on it with that many players.
    const auto listedWith = [&](std::int32_t count) {
        return TurnMainLoopUntil([&] {
            browser.Update(1);
            if (!browser.IsConnected())
                return false;
            if (browser.GetServerCount() == 1 && browser.GetRuleInt(0, "Num Players", players) && players == count)
                return true;
            browser.RequestServerList();
            return false;
        });
    };
    ASSERT_TRUE(listedWith(1)) << "servers listed: " << browser.GetServerCount() << ", players " << players << "\n"
                               << master.ErrorOutput() << ReadFile("q3D.log");
    std::int32_t port = 0;
    EXPECT_TRUE(browser.GetRuleInt(0, "Game Port", port) && port == gamePort) << port << " instead of " << gamePort;
    std::string map;
    EXPECT_TRUE(browser.GetRuleText(0, "Map Name", map) && map == "arena") << map;

    RunFolder joinFolder{true};
    ProgramRun join(joinFolder.path, {"-win", "-w", "400", "-h", "300", "-nosound", "-nodinput", "-c", "127.0.0.1",
                                      "-port", std::to_string(gamePort), "-name", "Joiner", "-skipmenu", "-straightin"});
    EXPECT_TRUE(listedWith(2)) << "players " << players << "\n" << join.Log() << ReadFile("q3D.log");

    browser.Disconnect(100);
    EXPECT_EQ(master.Stop(), 0) << master.ErrorOutput();
}
