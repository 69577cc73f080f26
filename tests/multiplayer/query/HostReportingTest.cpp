// The host's query reporting in the game's network: it runs in the server loop while the listing
// says the host is listed, answers from the running server and ends with it.
#include "multiplayer/GameNetwork.h"
#include "mission/MissionState.h"

#include "app/framework/Singletons.h"
#include "platform/net/NetTypes.h"
#include "platform/net/UdpSocket.h"
#include "tests/multiplayer/LogLines.h"
#include "tests/platform/net/NetFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using multiplayertest::LogLines;
using platform::net::UdpEndpoint;
using platform::net::UdpSocket;

// The fixture opens loopback sockets standing for a master server and a server browser, then
// starts a 4-player host. The host's own client is connected before each test, so answers report
// one player. The listing's listed callback reads the fixture's listed field, so a test can switch
// listing on between frames.
class HostReportingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(master.Open("127.0.0.1", 0));
        ASSERT_TRUE(browser.Open("127.0.0.1", 0));
        QueryListing listing;
        // The lambda reads listed on each call, so setting the field later takes effect on the
        // next ReceivePackets.
        listing.listed = [this] { return listed; };
        listing.masterAddress = [] { return std::string("127.0.0.1"); };
        listing.gameName = "bexal";
        listing.masterPort = master.GetPort();
        host.SetQueryListing(std::move(listing));
        ServerSettings settings;
        // The backslash in the name is answered as '/', since answers use backslashes to separate
        // keys from values.
        std::strcpy(settings.serverName, "Back\\slash");
        std::strcpy(settings.mapPath, "Maps/Demo/Demo.mis");
        settings.gameType = ServerSettings::Cooperative;
        settings.lives = 3;
        host.Server().SetServerSettings(&settings);
        // Port 0 lets the system choose the game port; tests read it back with Server().GetPort().
        host.UsePort(0);
        ASSERT_TRUE(host.StartServer(4)) << log.All();
        ASSERT_TRUE(host.Connect("127.0.0.1"));
        ASSERT_TRUE(nettest::WaitUntil([this] { host.ReceivePackets(); }, [this] { return host.IsClientConnected(); }))
            << log.All();
    }
    // Destroying the singletons keeps mission state from carrying into the next test.
    void TearDown() override { DestroySingletons(); }

    std::string Ask(const std::string& query)
    {
        UdpEndpoint to;
        EXPECT_TRUE(platform::net::ParseAddress("127.0.0.1", to.address));
        to.port = host.Reporting() ? host.Reporting()->GetQueryPort() : 0;
        EXPECT_TRUE(browser.SendTo(query.data(), query.size(), to));
        std::string answer;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline && answer.find("\\final\\") == std::string::npos) {
            // The host answers only while its frame runs, so each wait pumps ReceivePackets and
            // then polls the browser for 5 milliseconds.
            host.ReceivePackets();
            char buffer[2048];
            UdpSocket::Datagram datagram;
            if (browser.Receive(buffer, sizeof buffer, datagram, 5))
                answer.append(buffer, datagram.length);
        }
        return answer;
    }

    // Waits up to two seconds for one datagram at the fake master; "none" makes a missing
    // heartbeat fail the comparison readably.
    std::string Heartbeat()
    {
        char buffer[256];
        UdpSocket::Datagram datagram;
        if (!master.Receive(buffer, sizeof buffer, datagram, 2000))
            return "none";
        return std::string(buffer, datagram.length);
    }

    LogLines log;
    bool listed = false;
    UdpSocket master;
    UdpSocket browser;
    GameNetwork host{MissionState::Instance()->SessionParts(), *Application::Instance(), *Options::Instance()};
};

} // namespace

TEST_F(HostReportingTest, RunsWhileListedAndEndsWithTheServer)
{
    // A frame while unlisted starts no reporting; the next frame after listed is set does.
    host.ReceivePackets();
    EXPECT_EQ(host.Reporting(), nullptr);
    listed = true;
    host.ReceivePackets();
    ASSERT_NE(host.Reporting(), nullptr);
    EXPECT_EQ(log.Count("GameSpy responder: answering queries on UDP port"), 1) << log.All();

    const std::string info = Ask("\\info\\");
    const std::string port = std::to_string(host.Server().GetPort());
    // queryid 1.1 marks the first query answered.
    EXPECT_EQ(info, "\\hostname\\Back/slash\\hostport\\" + port +
                        "\\mapname\\Maps/Demo/Demo.mis\\gametype\\Cooperative\\numplayers\\1\\maxplayers\\4"
                        "\\gamemode\\openplaying\\final\\\\queryid\\1.1");
    const std::string status = Ask("\\status\\");
    // rfind with position 0 succeeds only if the answer begins with this prefix.
    EXPECT_EQ(status.rfind("\\gamename\\bexal\\gamever\\1.0\\location\\0\\hostname\\Back/slash", 0), 0u) << status;
    EXPECT_NE(status.find("\\lives\\3"), std::string::npos) << status;
    EXPECT_NE(status.find("\\player_0\\"), std::string::npos) << status;
    // The players' scores and deaths are the match's.
    MissionRoster& roster = MissionState::Instance()->roster;
    const std::int16_t score = 7, deaths = 2;
    // scoreTable holds one int16 score per slot and then one int16 death count per slot, hence
    // offsets 2*slot and 2*(PlayerSlots+slot).
    for (int slot = 0; slot < protocol::PlayerSlots; ++slot) {
        std::memcpy(roster.scoreTable + 2 * slot, &score, 2);
        std::memcpy(roster.scoreTable + 2 * (protocol::PlayerSlots + slot), &deaths, 2);
    }
    const std::string players = Ask("\\players\\");
    EXPECT_NE(players.find("\\score_0\\7\\deaths_0\\2\\"), std::string::npos) << players;
    EXPECT_NE(status.find("\\queryid\\2.1"), std::string::npos) << status;

    // The first frame sent a heartbeat to the master server.
    const std::string beat =
        "\\heartbeat\\" + std::to_string(host.Reporting()->GetQueryPort()) + "\\gamename\\bexal";
    EXPECT_EQ(Heartbeat(), beat);
    // A new map is told to the master server at once, and to browsers.
    host.PublishMap("Maps/Other/Other.mis");
    EXPECT_EQ(Heartbeat(), beat + "\\statechanged\\1");
    EXPECT_NE(Ask("\\info\\").find("\\mapname\\Maps/Other/Other.mis"), std::string::npos);

    const std::uint16_t queryPort = host.Reporting()->GetQueryPort();
    // Stopping the server removes the reporting and closes its socket; binding the same port again
    // shows it was released.
    host.StopServer();
    EXPECT_EQ(host.Reporting(), nullptr);
    // The port is free again.
    UdpSocket again;
    EXPECT_TRUE(again.Open("127.0.0.1", queryPort)) << again.GetLastError();
}

TEST_F(HostReportingTest, AnUnlistedHostDoesNotAnswer)
{
    host.ReceivePackets();
    EXPECT_EQ(host.Reporting(), nullptr);
    EXPECT_EQ(log.Count("GameSpy responder"), 0);
}

TEST_F(HostReportingTest, AQueryPortTakenByAnotherCopyGivesWayToAFreeOne)
{
    UdpSocket taken;
    ASSERT_TRUE(taken.Open("127.0.0.1", 0));
    QueryReporting::Place place;
    place.queryAddress = "127.0.0.1";
    // The chosen query port is already bound by taken, so the reporting has to bind another one.
    place.queryPort = taken.GetPort();
    place.gameName = "bexal";
    std::vector<std::string> lines;
    QueryReporting reporting(host.Server(), host.Slots(), {}, place, [] { return 0u; },
                             [&lines](const std::string& line) { lines.push_back(line); });
    ASSERT_TRUE(reporting.IsOpen());
    EXPECT_NE(reporting.GetQueryPort(), taken.GetPort());
    // Two log lines are expected: one that the port cannot be bound, then the port actually used,
    // ending with ", no heartbeats".
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("cannot be bound"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "GameSpy responder: answering queries on UDP port " + std::to_string(reporting.GetQueryPort()) +
                            ", no heartbeats");
}
