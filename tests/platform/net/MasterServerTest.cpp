/*
 * Tests the in-process MasterServer with MasterClient hosts and browsers on loopback. It covers
 * listing, rule transport, refresh by ping, withdrawal, refusal of malformed records, replacement
 * of a stale listing, and a client's retries before any server runs. The fixture owns one server
 * on a free port and pumps it in step with the clients, so a test that loops over rounds must
 * return the server to an empty list itself. RawMasterClient bypasses MasterClient to send records
 * built by hand with BitStream and StringCompressor; Listing and Rule write the list-server layout
 * used here.
 */
#include "platform/net/BitStream.h"
#include "platform/net/MasterClient.h"
#include "platform/net/MasterRecords.h"
#include "platform/net/MasterServer.h"
#include "platform/net/StringCompressor.h"
#include "tests/platform/net/MasterPatience.h"
#include "tests/platform/net/StreamBytes.h"

#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace platform::net;
using Clock = std::chrono::steady_clock;
using nettest::kPatience;

class MasterServerTest : public ::testing::Test {
protected:
    // Every fixture test needs a bound server, and the error text says why binding failed.
    void SetUp() override { ASSERT_TRUE(server.IsOpen()) << server.GetLastError(); }

    // Services the server and the clients until the condition holds or patience runs out.
    bool PumpUntil(const std::function<bool()>& done, std::initializer_list<MasterClient*> clients)
    {
        const auto end = Clock::now() + kPatience;
        while (Clock::now() < end) {
            // Services the server first and then each client without waiting, so one turn carries
            // a request and its reply as far as they can go.
            server.Service(1);
            for (MasterClient* client : clients)
                client->Update(0);
            if (done())
                return true;
        }
        return false;
    }

    void Join(MasterClient& client, std::uint16_t gamePort)
    {
        ASSERT_TRUE(client.Connect("127.0.0.1", server.GetPort(), 0, gamePort)) << client.GetLastError();
        ASSERT_TRUE(PumpUntil([&] { return client.IsConnected(); }, {&client}));
    }

    // Joins, sets four rules and waits until the client reports itself listed.
    void ListHost(MasterClient& host, std::uint16_t gamePort, const std::string& name)
    {
        Join(host, gamePort);
        host.SetRule("Game", "bexal");
        host.SetRule("Host Name", name);
        host.SetRule("Max Players", 32);
        host.SetRule("Has Password", 0);
        host.ListServer();
        ASSERT_TRUE(PumpUntil([&] { return host.IsListed(); }, {&host}));
    }

    // The list as a browser sees it after asking: host names in order.
    std::vector<std::string> Names(MasterClient& browser)
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < browser.GetServerCount(); ++i) {
            std::string name;
            // The result is ignored: a host without the rule gives an empty name, which keeps
            // positions in the returned list matching server indices.
            browser.GetRuleText(i, "Host Name", name);
            names.push_back(name);
        }
        return names;
    }

    // Port 0 lets the server take a free port, which GetPort reads back.
    MasterServer server{"127.0.0.1", 0};
};

TEST_F(MasterServerTest, AListedHostShowsWithItsRulesAddressAndPing)
{
    MasterClient host, browser;
    ListHost(host, 60001, "Alpha");
    EXPECT_EQ(server.GetListedCount(), 1u);

    Join(browser, 0);
    // Asks for three of the host's four rules. IP, Game Port and Ping are checked below anyway, so
    // the list supplies them without being asked.
    browser.SetRulesToFetch({"Game", "Host Name", "Max Players"});
    ASSERT_TRUE(browser.RequestServerList());
    ASSERT_TRUE(PumpUntil([&] { return browser.GetServerCount() == 1; }, {&host, &browser}));

    std::string text;
    std::int32_t value = -1;
    const struct {
        const char* rule;
        bool isText;
        std::string text;
        std::int32_t value;
    } expected[] = {
        {"Game", true, "bexal", 0},
        {"Host Name", true, "Alpha", 0},
        {"Max Players", false, "", 32},
        {"IP", true, "127.0.0.1", 0},
        {"Game Port", false, "", 60001},
    };
    for (const auto& e : expected) {
        if (e.isText) {
            EXPECT_TRUE(browser.GetRuleText(0, e.rule, text)) << e.rule;
            EXPECT_EQ(text, e.text) << e.rule;
            // A text rule must not also read as an integer.
            EXPECT_FALSE(browser.GetRuleInt(0, e.rule, value)) << e.rule;
        } else {
            EXPECT_TRUE(browser.GetRuleInt(0, e.rule, value)) << e.rule;
            EXPECT_EQ(value, e.value) << e.rule;
        }
    }
    EXPECT_TRUE(browser.GetRuleInt(0, "Ping", value));
    EXPECT_GE(value, 0);
    // Only the rules asked for travel.
    EXPECT_FALSE(browser.GetRuleInt(0, "Has Password", value));
    EXPECT_FALSE(browser.GetRuleText(1, "IP", text));
    EXPECT_EQ(text, "");
}

TEST_F(MasterServerTest, RefreshRenewsTheHeldHostsAndANewListAddsOthers)
{
    MasterClient alpha, beta, browser;
    ListHost(alpha, 60001, "Alpha");
    Join(browser, 0);
    ASSERT_TRUE(browser.RequestServerList());
    ASSERT_TRUE(PumpUntil([&] { return browser.GetServerCount() == 1; }, {&alpha, &browser}));

    // Beta lists after the browser's request, so the list the browser holds has only Alpha.
    ListHost(beta, 60011, "Beta");
    alpha.SetRule("Host Name", "Alpha renamed");
    // Pings again now and then until the rename has gone from the host through the master server.
    int turns = 0;
    ASSERT_TRUE(PumpUntil(
        [&] {
            // Pings on every 20th turn. The wait ends only when the held entry shows the rename
            // while the list still holds Alpha alone, so a ping refresh renews held hosts without
            // adding Beta.
            if (turns++ % 20 == 0) {
                EXPECT_TRUE(browser.PingServers());
            }
            return Names(browser) == std::vector<std::string>{"Alpha renamed"};
        },
        {&alpha, &beta, &browser}));

    // A fresh request adds Beta, after Alpha in listing order.
    ASSERT_TRUE(browser.RequestServerList());
    ASSERT_TRUE(PumpUntil([&] { return browser.GetServerCount() == 2; }, {&alpha, &beta, &browser}));
    EXPECT_EQ(Names(browser), (std::vector<std::string>{"Alpha renamed", "Beta"}));
}

TEST_F(MasterServerTest, WithdrawnAndDisconnectedHostsLeaveTheList)
{
    MasterClient alpha, beta, browser;
    ListHost(alpha, 60001, "Alpha");
    ListHost(beta, 60011, "Beta");
    Join(browser, 0);

    // Withdrawal shows on the client at once; the server's count follows only after pumping, and
    // the connection stays up.
    alpha.DelistServer();
    EXPECT_FALSE(alpha.IsListed());
    ASSERT_TRUE(PumpUntil([&] { return server.GetListedCount() == 1; }, {&alpha, &beta}));
    EXPECT_TRUE(alpha.IsConnected());
    browser.RequestServerList();
    ASSERT_TRUE(PumpUntil([&] { return browser.GetServerCount() == 1; }, {&alpha, &beta, &browser}));
    EXPECT_EQ(Names(browser), std::vector<std::string>{"Beta"});

    // Disconnecting withdraws first; a refresh then drops the host the browser held.
    beta.Disconnect(200);
    // The client reports itself disconnected at once. The server drops the listing only as it
    // processes the leave.
    EXPECT_FALSE(beta.IsConnected());
    ASSERT_TRUE(PumpUntil([&] { return server.GetListedCount() == 0; }, {&alpha, &browser}));
    // The browser's held entry for Beta goes only when a ping refresh finds it gone.
    browser.PingServers();
    ASSERT_TRUE(PumpUntil([&] { return browser.GetServerCount() == 0; }, {&alpha, &browser}));

    // Not listed: nothing to withdraw, and a list request needs a connection.
    MasterClient idle;
    // This client never connected: withdrawal does nothing, a list request fails, and a host
    // string that is not an address is refused.
    idle.DelistServer();
    EXPECT_FALSE(idle.RequestServerList());
    EXPECT_FALSE(idle.Connect("not an address", server.GetPort(), 0, 0));
}

// A peer speaking ENet straight to the master server with records no client of ours writes.
class RawMasterClient {
public:
    // From the local port given, or any.
    explicit RawMasterClient(std::uint16_t port, std::uint16_t localPort = 0)
    {
        ENetAddress local{};
        local.host = ENET_HOST_ANY;
        local.port = localPort;
        // Binds the given local port on any interface, or lets ENet choose when it is 0, so a test
        // can reconnect from a known port.
        host = enet_host_create(localPort != 0 ? &local : nullptr, 1, 1, 0, 0);
        ENetAddress master{};
        enet_address_set_host_ip(&master, "127.0.0.1");
        master.port = port;
        // peer is null when the host could not be created, and tests check it before sending.
        peer = host != nullptr ? enet_host_connect(host, &master, 1, 0) : nullptr;
    }
    ~RawMasterClient()
    {
        if (host != nullptr)
            enet_host_destroy(host);
    }

    void Send(const std::vector<std::uint8_t>& bytes)
    {
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        // A fatal assertion in a void helper returns from this call only; the test goes on after
        // it.
        ASSERT_EQ(enet_peer_send(peer, 0, packet), 0);
    }

    // Counts what arrived; true once connected.
    bool Service()
    {
        ENetEvent event;
        // Drains without waiting. received counts every packet, which the hostile test uses to
        // show refused records draw no answer.
        while (enet_host_service(host, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT)
                connected = true;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                ++received;
                enet_packet_destroy(event.packet);
            }
        }
        return connected;
    }

    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool connected = false;
    int received = 0;
};

using streambytes::Content;

std::vector<std::uint8_t> Listing(const std::function<void(BitStream&)>& rules)
{
    BitStream s;
    // The record id, then the uint16 game port 60001, then whatever the callback writes.
    s.Write(std::uint8_t{kMasterListServer});
    s.Write(std::uint16_t{60001});
    rules(s);
    return Content(s);
}

void Rule(BitStream& s, const std::string& name, const std::string& text)
{
    StringCompressor::EncodeString(name, 1 << 20, s);
    // A 1 bit before the value marks the rule as text. The malformed integer case writes a 0 bit
    // and its own bits instead.
    s.Write1();
    StringCompressor::EncodeString(text, 1 << 20, s);
}

TEST_F(MasterServerTest, HostileRecordsAreDroppedAndTheServerCarriesOn)
{
    const struct {
        const char* name;
        std::vector<std::uint8_t> record;
    } cases[] = {
        {"empty", {}},
        {"unknown id", {77, 1, 2}},
        {"listing cut short", {kMasterListServer, 0x61}},
        {"listing with trailing bytes", [] { auto b = Listing([](BitStream& s) { s.WriteCompressed(std::uint32_t{0}); }); b.push_back(9); return b; }()},
        {"too many rules", Listing([](BitStream& s) { s.WriteCompressed(std::uint32_t{kMaxMasterRules + 1}); })},
        {"rule count beyond the record", Listing([](BitStream& s) { s.WriteCompressed(std::uint32_t{3}); Rule(s, "Game", "x"); })},
        {"empty rule name", Listing([](BitStream& s) { s.WriteCompressed(std::uint32_t{1}); Rule(s, "", "x"); })},
        {"repeated rule name", Listing([](BitStream& s) { s.WriteCompressed(std::uint32_t{2}); Rule(s, "Game", "a"); Rule(s, "Game", "b"); })},
        {"rule name too long", Listing([](BitStream& s) { s.WriteCompressed(std::uint32_t{1}); Rule(s, std::string(kMaxRuleNameLength, 'n'), "x"); })},
        {"rule text too long", Listing([](BitStream& s) { s.WriteCompressed(std::uint32_t{1}); Rule(s, "Game", std::string(kMaxRuleTextLength, 't')); })},
        {"malformed integer rule", Listing([](BitStream& s) {
             s.WriteCompressed(std::uint32_t{1});
             StringCompressor::EncodeString("Lives", 64, s);
             s.Write0();
             // A 0 bit followed by 48 set bits must be refused as a malformed integer rule.
             s.WriteBits(0xFFFFFFFFFFFFull, 48);
         })},
        {"listing above its size", Listing([](BitStream& s) {
             // Forty rules with 250-character texts: each rule is small, but together they make
             // the listing too large.
             s.WriteCompressed(std::uint32_t{40});
             for (int i = 0; i < 40; ++i)
                 Rule(s, "Rule " + std::to_string(i), std::string(250, 'a' + i % 26));
         })},
        {"withdrawal with trailing bytes", {kMasterWithdraw, 0}},
        {"list request cut short", {kMasterRequestList}},
        {"list request asking too many rules", [] {
             BitStream s;
             s.Write(std::uint8_t{kMasterRequestList});
             s.Write0();
             // The record id, a 0 bit, then a rule count one above kMaxMasterRules.
             s.WriteCompressed(std::uint32_t{kMaxMasterRules + 1});
             return Content(s);
         }()},
        {"a list sent to the server", {kMasterServerList, 0}},
    };

    RawMasterClient raw(server.GetPort());
    ASSERT_NE(raw.peer, nullptr);
    // Waits for the ENet connection before sending anything.
    ASSERT_TRUE(PumpUntil([&] { return raw.Service(); }, {}));
    std::size_t refused = 0;
    for (const auto& c : cases) {
        raw.Send(c.record);
        // Waits for the count to be exactly one higher, then takes it as the baseline for the next
        // case.
        EXPECT_TRUE(PumpUntil([&] { raw.Service(); return server.GetRefusedRecords() == refused + 1; }, {})) << c.name;
        refused = server.GetRefusedRecords();
        EXPECT_FALSE(server.GetLastError().empty()) << c.name;
        EXPECT_EQ(server.GetListedCount(), 0u) << c.name;
    }
    // No refused record draws any answer.
    EXPECT_EQ(raw.received, 0);

    // The same connection can still list itself properly, and others are served as before.
    raw.Send(Listing([](BitStream& s) { s.WriteCompressed(std::uint32_t{1}); Rule(s, "Host Name", "Raw"); }));
    // A proper listing draws exactly one packet back, the first this connection receives.
    ASSERT_TRUE(PumpUntil([&] { raw.Service(); return raw.received == 1; }, {}));
    MasterClient browser;
    Join(browser, 0);
    browser.RequestServerList();
    ASSERT_TRUE(PumpUntil([&] { raw.Service(); return browser.GetServerCount() == 1; }, {&browser}));
    EXPECT_EQ(Names(browser), std::vector<std::string>{"Raw"});
    // The proper listing adds nothing to the refused count.
    EXPECT_EQ(server.GetRefusedRecords(), refused);
}

// A local port free at the moment of asking, for a host that reaches the master server from a
// port of its own.
std::uint16_t FreeLocalPort()
{
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    any.port = 0;
    // ENet binds port 0 to a free port. The bound number is read from the socket and the host
    // destroyed, so the port is returned unbound and can be taken again.
    ENetHost* probe = enet_host_create(&any, 1, 1, 0, 0);
    if (probe == nullptr)
        return 0;
    ENetAddress bound{};
    const std::uint16_t port = enet_socket_get_address(probe->socket, &bound) == 0 ? bound.port : 0;
    enet_host_destroy(probe);
    return port;
}

// A host that ended without a word (its connection left behind on the master server with its
// listing) starts again on the same game port: from the same local port as before, or from
// another one. The moment the master server takes its new listing, the old one is gone: one
// entry, the new one, however long ENet would take to notice the dead connection.
TEST_F(MasterServerTest, AHostBackOnItsAddressReplacesTheListingItLeftBehind)
{
    // Both rounds share the fixture's server, so each round must end with the list empty.
    for (const bool sameLocalPort : {true, false}) {
        SCOPED_TRACE(sameLocalPort ? "from the same local port" : "from another local port");
        const std::uint16_t localPort = FreeLocalPort();
        ASSERT_NE(localPort, 0);
        {
            // Lists from a fixed local port with game port 60001, the port Listing writes.
            RawMasterClient gone(server.GetPort(), localPort);
            ASSERT_TRUE(PumpUntil([&] { return gone.Service(); }, {}));
            gone.Send(Listing([](BitStream& s) {
                s.WriteCompressed(std::uint32_t{1});
                Rule(s, "Host Name", "Gone");
            }));
            ASSERT_TRUE(PumpUntil([&] { return gone.Service() && server.GetListedCount() == 1; }, {}));
            // Destroyed without a disconnection: the master server still holds the connection.
        }
        MasterClient back;
        // Same game port 60001 as the dead listing, from either the old local port or any port.
        ASSERT_TRUE(back.Connect("127.0.0.1", server.GetPort(), sameLocalPort ? localPort : 0, 60001))
            << back.GetLastError();
        back.SetRule("Host Name", "Back");
        back.ListServer();
        ASSERT_TRUE(PumpUntil([&] { return back.IsListed(); }, {&back}));
        // Checked the moment back is listed: the old entry must already be gone.
        EXPECT_EQ(server.GetListedCount(), 1u);

        MasterClient browser;
        Join(browser, 0);
        ASSERT_TRUE(browser.RequestServerList());
        ASSERT_TRUE(PumpUntil([&] { return browser.GetServerCount() > 0; }, {&back, &browser}));
        EXPECT_EQ(Names(browser), std::vector<std::string>{"Back"});
        back.Disconnect(200);
        // Empties the list so the next round starts clean.
        ASSERT_TRUE(PumpUntil([&] { return server.GetListedCount() == 0; }, {&browser}));
    }
}

// A host that asks to be listed before the master server is up is listed once it is: the client
// tries the connection again by itself. Withdrawn before then, it stops trying.
TEST(MasterClientRetryTest, AListingAskedForBeforeTheMasterServerRunsIsTakenOnceItDoes)
{
    // A port nothing listens on yet; the late server binds it below.
    const std::uint16_t masterPort = FreeLocalPort();
    ASSERT_NE(masterPort, 0);
    MasterClient host, withdrawn;
    // Connect succeeds with no server listening. The failure shows only later, as an error.
    ASSERT_TRUE(host.Connect("127.0.0.1", masterPort, 0, 60001)) << host.GetLastError();
    ASSERT_TRUE(withdrawn.Connect("127.0.0.1", masterPort, 0, 60002)) << withdrawn.GetLastError();
    host.SetRule("Host Name", "Early");
    host.ListServer();
    // This client asks to be listed and withdraws at once, before any connection exists.
    withdrawn.ListServer();
    withdrawn.DelistServer();
    // The first attempt fails: nobody listens yet.
    const auto end = Clock::now() + kPatience;
    // Pumps until both clients report a failed first attempt. The same deadline end also bounds
    // the second loop.
    while ((host.GetLastError().empty() || withdrawn.GetLastError().empty()) && Clock::now() < end) {
        host.Update(10);
        withdrawn.Update(0);
    }
    ASSERT_FALSE(host.GetLastError().empty());
    ASSERT_FALSE(withdrawn.GetLastError().empty());
    ASSERT_FALSE(host.IsConnected());

    // Binds the very port the clients have been trying.
    MasterServer late{"127.0.0.1", masterPort};
    ASSERT_TRUE(late.IsOpen()) << late.GetLastError();
    // No further Connect is made: while updated, the listing client connects again on its own.
    while (!host.IsListed() && Clock::now() < end) {
        late.Service(5);
        host.Update(0);
        withdrawn.Update(0);
    }
    ASSERT_TRUE(host.IsListed()) << host.GetLastError();
    EXPECT_EQ(late.GetListedCount(), 1u);
    // The withdrawn client must not reconnect, even though the server now runs.
    EXPECT_FALSE(withdrawn.IsConnected());
}

} // namespace
