// The game's client and server on loopback, in one process: a host that plays through its own
// client and a second machine that joins it, pumped as the frames pump them.
#include "multiplayer/GameNetwork.h"
#include "mission/MissionState.h"

#include "app/framework/Singletons.h"
#include "tests/multiplayer/LogLines.h"
#include "tests/platform/net/NetFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using nettest::WaitUntil;
using namespace std::chrono_literals;

using multiplayertest::LogLines;

class GameNetworkTest : public ::testing::Test {
protected:
    void TearDown() override { DestroySingletons(); }

    // The host listening on a free port with its own client joined, and a second machine joined.
    void Open()
    {
        host.UsePort(0);
        ASSERT_TRUE(host.StartServer(4)) << log.All();
        ASSERT_TRUE(host.Connect("127.0.0.1"));
        ASSERT_TRUE(WaitUntil(Pump(), [this] { return host.IsClientConnected(); })) << log.All();
        join.UsePort(host.Server().GetPort());
        ASSERT_TRUE(join.Connect("127.0.0.1"));
        // Each client takes the settings over once, at acceptance; the host answers each one's data.
        ASSERT_TRUE(WaitUntil(Pump(), [this] {
            return log.Count("server settings received (event 24)") == 2 && log.Count("Network server: static data (event 24)") == 2;
        })) << log.All();
    }
    std::function<void()> Pump()
    {
        return [this] {
            host.ReceivePackets();
            join.ReceivePackets();
        };
    }

    LogLines log;
    // The program's one mission, whose parts every network object of a test is handed.
    MissionState* mission = MissionState::Instance();
    GameNetwork host{mission->SessionParts(), *Application::Instance(), *Options::Instance()};
    GameNetwork join{mission->SessionParts(), *Application::Instance(), *Options::Instance()};
};

} // namespace

TEST_F(GameNetworkTest, TheHandshakeRunsThroughTheEventsAndThePublishedSettings)
{
    ServerSettings published;
    std::strcpy(published.serverName, "Loopback");
    published.lives = 4;
    host.Server().SetServerSettings(&published);
    Open();
    EXPECT_EQ(log.Count("new incoming connection (event 19)"), 2) << log.All();
    EXPECT_EQ(log.Count("Network server: static data (event 24) from player 0"), 1) << log.All();
    EXPECT_EQ(log.Count("Network server: static data (event 24) from player 1"), 1) << log.All();
    EXPECT_EQ(log.Count("connection request accepted (event 18)"), 2) << log.All();
    EXPECT_EQ(log.Count("server \"Loopback\""), 2) << log.All();
    ServerSettings received;
    join.Client().GetServerSettings(&received);
    EXPECT_STREQ(received.serverName, "Loopback");
    EXPECT_EQ(received.lives, 4);
    EXPECT_EQ(host.Server().GetConnectedPlayers(), 2);

    join.Disconnect();
    EXPECT_FALSE(join.IsClientConnected());
    EXPECT_TRUE(WaitUntil(Pump(), [this] { return log.Count("player 1 (127.0.0.1) has quit (event 21)") == 1; }))
        << log.All();
    EXPECT_TRUE(WaitUntil(Pump(), [this] { return host.Server().GetConnectedPlayers() == 1; }));
}

TEST_F(GameNetworkTest, AQuitHandledAfterANewcomerTookTheSlotLeavesTheNewcomerConnected)
{
    Open();
    const std::uint16_t slot = join.Client().GetPlayerIndex();
    // The host's frames stand still (a map loading, say) while one player quits and another takes
    // his slot: the layer frees the slot and gives it away before the game hears of the quit.
    join.Disconnect();
    ASSERT_TRUE(WaitUntil([] {}, [&] { return host.Server().IsPlayerSlotFree(slot); })) << log.All();
    GameNetwork late{mission->SessionParts(), *Application::Instance(), *Options::Instance()};
    late.UsePort(host.Server().GetPort());
    ASSERT_TRUE(late.Connect("127.0.0.1"));
    ASSERT_TRUE(WaitUntil([&] { late.ReceivePackets(); }, [&] { return late.IsClientConnected(); })) << log.All();
    ASSERT_EQ(late.Client().GetPlayerIndex(), slot);

    // Until the quit is handled and the newcomer's data has come, or his connection is gone.
    const std::string number = std::to_string(slot);
    ASSERT_TRUE(WaitUntil(
        [&] {
            host.ReceivePackets();
            late.ReceivePackets();
        },
        [&] {
            return log.Count("player " + number + " (127.0.0.1) has quit (event 21)") == 1 &&
                   (log.Count("Network server: static data (event 24) from player " + number) == 2 ||
                    host.Server().IsPlayerSlotFree(slot));
        }))
        << log.All();
    EXPECT_FALSE(host.Server().IsPlayerSlotFree(slot)) << log.All();
    EXPECT_TRUE(late.IsClientConnected());
}

TEST_F(GameNetworkTest, ARecordNobodyHandlesIsDroppedAndLoggedOncePerIdentifier)
{
    Open();
    const std::uint8_t plain[] = {200, 1, 2};
    // Behind a time stamp the identifier is byte 5.
    const std::uint8_t stamped[] = {23, 0, 0, 0, 0, 201, 7};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(join.Client().Send(plain, sizeof plain, platform::net::PacketPriority::High,
                                       platform::net::PacketReliability::ReliableOrdered));
        ASSERT_TRUE(join.Client().Send(stamped, sizeof stamped, platform::net::PacketPriority::High,
                                       platform::net::PacketReliability::ReliableOrdered));
    }
    const std::uint8_t toClients[] = {202};
    ASSERT_TRUE(host.Server().SendToAllExcept(toClients, sizeof toClients, platform::net::kNoPlayerIndex,
                                              platform::net::PacketPriority::High,
                                              platform::net::PacketReliability::ReliableOrdered));
    ASSERT_TRUE(host.Server().SendToAllExcept(toClients, sizeof toClients, platform::net::kNoPlayerIndex,
                                              platform::net::PacketPriority::High,
                                              platform::net::PacketReliability::ReliableOrdered));
    // A last record behind them tells that the earlier ones were taken.
    const std::uint8_t last[] = {203};
    ASSERT_TRUE(join.Client().Send(last, sizeof last, platform::net::PacketPriority::High,
                                   platform::net::PacketReliability::ReliableOrdered));
    ASSERT_TRUE(WaitUntil(Pump(), [this] {
        return log.Count("Server unknown packet error: type 203") == 1 && log.Count("Client unknown packet error: type 202") == 2;
    })) << log.All();
    // 200 is the host's own record: one from a client is dropped without a word, and counted.
    EXPECT_EQ(log.Count("dropped record"), 0) << log.All();
    EXPECT_EQ(host.ServerDispatcher().Refusals(200), 3u);
    EXPECT_EQ(log.Count("Server unknown packet error: type 201"), 1) << log.All();
    EXPECT_EQ(log.Count("Server unknown packet error: type 23"), 0) << log.All();
}

TEST(GameNetworkStaticTest, TheStaticQueriesAnswerForTheNetworkWhileItLives)
{
    EXPECT_FALSE(NetworkClient::IsConnected());
    EXPECT_FALSE(NetworkServer::IsActive());
    {
        GameNetwork alone{MissionState::Instance()->SessionParts(), *Application::Instance(), *Options::Instance()};
        alone.UsePort(0);
        ASSERT_TRUE(alone.StartServer(2));
        EXPECT_TRUE(NetworkServer::IsActive());
        EXPECT_EQ(NetworkServer::Instance(), &alone.Server());
        ServerSettings published;
        published.rounds = 7;
        alone.Server().SetServerSettings(&published);
        ServerSettings read;
        NetworkServer::GetServerSettings(&read);
        EXPECT_EQ(read.rounds, 7);
    }
    EXPECT_EQ(NetworkServer::Instance(), nullptr);
    EXPECT_FALSE(NetworkServer::IsActive());
    ServerSettings defaults;
    defaults.rounds = 9;
    NetworkServer::GetServerSettings(&defaults);
    EXPECT_EQ(defaults.rounds, 1);
}

TEST_F(GameNetworkTest, APacketPushedBackIsHandledFirstOnTheNextFrameAndNothingPassesIt)
{
    Open();
    std::vector<std::string> handled;
    int frame = 0;
    bool pushed = false;
    join.ClientDispatcher().On(99, [&](protocol::Message& message) {
        handled.push_back("99@" + std::to_string(frame));
        if (!pushed) {
            pushed = true;
            join.Client().PushBackPacket(message.packet);
            message.keep = true;
        }
    });
    join.ClientDispatcher().On(147, [&](protocol::Message&) { handled.push_back("147@" + std::to_string(frame)); });
    std::vector<std::uint8_t> scores(209, 0);
    scores[0] = 99;
    const std::uint8_t kicked[] = {147, 0, 0};
    ASSERT_TRUE(host.Server().SendToPlayer(scores.data(), scores.size(), join.Client().GetPlayerIndex(),
                                           platform::net::PacketPriority::High,
                                           platform::net::PacketReliability::ReliableOrdered));
    ASSERT_TRUE(host.Server().SendToPlayer(kicked, sizeof kicked, join.Client().GetPlayerIndex(),
                                           platform::net::PacketPriority::High,
                                           platform::net::PacketReliability::ReliableOrdered));
    ASSERT_TRUE(WaitUntil(
        [&] {
            ++frame;
            join.ClientReceivePackets();
        },
        [&] { return handled.size() >= 3; }))
        << log.All();
    ASSERT_EQ(handled.size(), 3u);
    const int first = std::stoi(handled[0].substr(3));
    EXPECT_EQ(handled[1], "99@" + std::to_string(first + 1));
    // The later record may arrive later still, never before the retried one.
    EXPECT_EQ(handled[2].substr(0, 4), "147@");
    EXPECT_GE(std::stoi(handled[2].substr(4)), first + 1);
}

TEST_F(GameNetworkTest, TheGameRecordsReachTheirHandlersWhichDropWhatTheyCannotApply)
{
    Open();
    // A developer sees why.
    host.LogDroppedRecords(true);
    // A squad order for a soldier nobody has, and the host's own identifier from a remote player.
    const std::uint8_t order[] = {107, 0x39, 0x30};
    const std::uint8_t forged[] = {106, 0x39, 0x30};
    for (const std::uint8_t* record : {order, forged})
        ASSERT_TRUE(join.Client().Send(record, 3, platform::net::PacketPriority::High,
                                       platform::net::PacketReliability::ReliableOrdered));
    ASSERT_TRUE(WaitUntil(Pump(), [this] {
        return log.Count("Server dropped record 107: soldier 12345 is missing") == 1 &&
               log.Count("Server dropped record 106: the host identifier 106 from player 1, not from the host's own client") == 1;
    })) << log.All();
    EXPECT_EQ(log.Count("unknown packet error: type 10"), 0) << log.All();
}
