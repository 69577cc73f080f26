#include <gtest/gtest.h>

#include "tests/platform/net/NetFixture.h"

#include <arpa/inet.h>
#include <enet/enet.h>

#include <memory>

using namespace nettest;

namespace {

// A bare ENet connection to the server that never sends the layer's greeting. Serviced, it
// completes ENet's own handshake and keeps its connection alive; never serviced after its first
// request, it is a forged request whose answer goes nowhere.
class Intruder {
public:
    explicit Intruder(std::uint16_t serverPort)
    {
        enet_initialize();
        host = enet_host_create(nullptr, 1, 99, 0, 0);
        if (!host)
            return;
        host->checksum = enet_crc32;
        ENetAddress address{};
        address.host = htonl(INADDR_LOOPBACK);
        address.port = serverPort;
        peer = enet_host_connect(host, &address, 99, 0);
        enet_host_flush(host);
    }
    ~Intruder()
    {
        if (host)
            enet_host_destroy(host);
    }
    Intruder(const Intruder&) = delete;
    Intruder& operator=(const Intruder&) = delete;

    void Service()
    {
        ENetEvent event;
        while (host && enet_host_service(host, &event, 0) > 0) {
            connected = connected || event.type == ENET_EVENT_TYPE_CONNECT;
            dropped = dropped || event.type == ENET_EVENT_TYPE_DISCONNECT;
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
    }

    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool connected = false;
    bool dropped = false;
};

using Intruders = std::vector<std::unique_ptr<Intruder>>;

Intruders Flood(std::uint16_t port, int count)
{
    Intruders flood;
    for (int i = 0; i < count; ++i)
        flood.push_back(std::make_unique<Intruder>(port));
    return flood;
}

// Every connection of the flood was let in by ENet or dropped.
bool AllAnswered(const Intruders& flood)
{
    return std::all_of(flood.begin(), flood.end(), [](const auto& i) { return i->connected || i->dropped; });
}

// The connections of the flood that are let in and not (yet, as far as they know) dropped.
std::ptrdiff_t Held(const Intruders& flood)
{
    return std::count_if(flood.begin(), flood.end(), [](const auto& i) { return i->connected && !i->dropped; });
}

// 40 forged requests and 40 connections that never greet, all of one address as loopback is, come
// before a real player. The server's clock stands still, so no deadline passes: only the caps on
// connections that have not greeted make the room the player joins in. Then the clock passes the
// greeting deadline and the silent connections are dropped, the player kept.
TEST(NetGreetingFlood, ARealPlayerJoinsThroughConnectionsThatNeverGreet)
{
    LogCapture log;
    ManualClock clock;
    PeerConfig config = QuietConfig(log);
    config.clock = clock.Function();
    Server server(config);
    ASSERT_TRUE(server.Start(8, 0));
    Inbox<Server> host(server);

    Intruders forged = Flood(server.GetLocalPort(), 40);
    Intruders silent = Flood(server.GetLocalPort(), 40);
    const auto serviceSilent = [&] {
        for (auto& intruder : silent)
            intruder->Service();
    };
    // The player's attempt fails after its 5 s when the flood keeps it out.
    LogCapture playerLog;
    Client client(QuietConfig(playerLog));
    Inbox<Client> player(client);
    ASSERT_TRUE(client.Connect("127.0.0.1", server.GetLocalPort(), 0));
    ASSERT_TRUE(WaitUntil([&] { serviceSilent(); host.Pump(); player.Pump(); }, [&] { return !player.records.empty() && host.Count(24) == 1; }));
    EXPECT_EQ(player.Ids()[0], 18) << "accepted";
    EXPECT_EQ(host.Ids(), (std::vector<std::uint8_t>{19, 24})) << "the flood never reached the game";
    EXPECT_EQ(server.GetConnectedPlayers(), 1);

    // Every silent one was let in by ENet or made room for a newer one. A connection learns of
    // its drop a datagram after the server made it, so what the silent ones see settles within
    // the cap; the clock stands still and nothing else drops one, so a server that held more than
    // the cap is seen holding more until the wait runs out.
    const auto holding = [&] { return Held(silent); };
    ASSERT_TRUE(WaitUntil([&] { serviceSilent(); host.Pump(); player.Pump(); }, [&] {
        return AllAnswered(silent) && holding() <= config.maxUngreetedPerAddress;
    })) << holding() << " silent connections held";
    EXPECT_GE(holding(), 1) << "some silent connections are held until their deadline";

    clock.Advance(config.greetingDeadlineMs);
    ASSERT_TRUE(WaitUntil([&] { serviceSilent(); host.Pump(); player.Pump(); }, [&] { return holding() == 0; }));
    EXPECT_TRUE(client.IsConnected());
    EXPECT_EQ(server.GetConnectedPlayers(), 1);
    EXPECT_EQ(host.Ids(), (std::vector<std::uint8_t>{19, 24}));
    const auto lines = log.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("did not greet in time") != std::string::npos;
    }));
}

// Connections from other addresses than the flood's are not held to the flood's address cap, and
// a full server's room for connections that have not greeted is bounded in all.
TEST(NetGreetingFlood, ConnectionsThatNeverGreetAreCappedInAllAndPerAddress)
{
    LogCapture log;
    ManualClock clock;
    PeerConfig config = QuietConfig(log);
    config.clock = clock.Function();
    config.maxUngreetedPerAddress = 40; // all of loopback is one address here: the cap in all is tested
    config.maxUngreeted = 6;
    Server server(config);
    // Fewer free places than the cap: the caps rise to the free places while there are more.
    ASSERT_TRUE(server.Start(2, 0));
    Inbox<Server> host(server);
    Intruders silent = Flood(server.GetLocalPort(), 20);
    // What the silent ones see settles within the cap (see above).
    ASSERT_TRUE(WaitUntil([&] { for (auto& i : silent) i->Service(); host.Pump(); }, [&] {
        return AllAnswered(silent) && Held(silent) <= 6;
    })) << Held(silent) << " silent connections held";
    EXPECT_GE(Held(silent), 1);
    EXPECT_TRUE(host.records.empty());
}

// Players who join together from one address (a LAN behind one router) and greet at once.
struct JoinCase {
    const char* what;
    std::uint16_t places;
    int players;
    std::uint16_t maxUngreeted;
    std::uint16_t maxPerAddress;
};

// While the server has free places every one of them is accepted, however many come from one
// address; beyond its places the others hear that the server is full (20), never that their
// connection was lost (22), whether the room ran out at their greeting or before it.
TEST(NetGreetingFlood, PlayersJoiningTogetherFromOneAddressGetEveryFreePlaceAndTheRestHearFull)
{
    const JoinCase cases[] = {
        {"20 players, 32 places", 32, 20, 16, 8},
        {"10 players, 4 places, caps of 2", 4, 10, 2, 2},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        // Clocks that stand still: no greeting deadline or connection attempt runs out on a slow machine.
        ManualClock clock;
        PeerConfig config = QuietConfig(log);
        config.clock = clock.Function();
        config.maxUngreeted = c.maxUngreeted;
        config.maxUngreetedPerAddress = c.maxPerAddress;
        Server server(config);
        ASSERT_TRUE(server.Start(c.places, 0));
        Inbox<Server> host(server);
        std::vector<std::unique_ptr<Client>> clients;
        std::vector<std::unique_ptr<Inbox<Client>>> players;
        for (int i = 0; i < c.players; ++i) {
            clients.push_back(std::make_unique<Client>(config));
            players.push_back(std::make_unique<Inbox<Client>>(*clients.back()));
        }
        for (auto& client : clients)
            ASSERT_TRUE(client->Connect("127.0.0.1", server.GetLocalPort(), 0));
        const auto pump = [&] {
            host.Pump();
            for (auto& player : players)
                player->Pump();
        };
        const int expected = std::min<int>(c.players, c.places);
        ASSERT_TRUE(WaitUntil(pump, [&] {
            return std::all_of(players.begin(), players.end(), [](const auto& p) { return !p->records.empty(); }) &&
                   host.Count(19) == expected;
        }));
        int accepted = 0, full = 0;
        for (const auto& player : players) {
            accepted += player->records.front().Id() == 18;
            full += player->records.front().Id() == 20;
            EXPECT_EQ(player->Count(22), 0);
        }
        EXPECT_EQ(accepted, expected);
        EXPECT_EQ(full, c.players - expected);
        EXPECT_EQ(server.GetConnectedPlayers(), expected);
    }
}

} // namespace
