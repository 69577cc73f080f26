/*
 * Drives the layer's server and client with a raw ENet peer that sends hand-built frames. Each
 * malformed or misplaced frame must be logged once, must never reach the game's inbox, and must
 * leave the connection able to carry a good record. RawPeer either listens on a free loopback
 * port, playing the server for the client test, or connects to the layer's server. Service drains
 * its events without blocking, and Send writes one reliable packet on channel 98 and flushes it.
 * U32 and Join build frames byte by byte; as the cases' names show, the first byte picks the kind:
 * 0 record, 1 call, 2 control, 3 slice.
 */
#include <gtest/gtest.h>

#include "tests/platform/net/NetFixture.h"

#include <arpa/inet.h>
#include <enet/enet.h>

using namespace nettest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A bare ENet peer speaking whatever bytes a test gives it, on loopback.
class RawPeer {
public:
    // listen: a server on a free port; otherwise a client of the server on serverPort.
    RawPeer(bool listen, std::uint16_t serverPort)
    {
        enet_initialize();
        ENetAddress address{};
        address.host = htonl(INADDR_LOOPBACK);
        address.port = 0;
        // A listening host binds loopback with port 0 so the system picks a free port. A
        // connecting host passes no address and takes any local port.
        host = enet_host_create(listen ? &address : nullptr, 1, 99, 0, 0);
        if (host)
            host->checksum = enet_crc32; // as the layer's hosts sum their datagrams
        // For a listener, peer stays unset here and is filled in by Service when a client
        // connects.
        if (host && !listen) {
            address.port = serverPort;
            peer = enet_host_connect(host, &address, 99, 0);
        }
    }
    ~RawPeer()
    {
        if (host)
            enet_host_destroy(host);
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    // Reads the bound port from the host, so it needs a host that was created.
    std::uint16_t Port() const { return host->address.port; }
    void Service()
    {
        ENetEvent event;
        // A zero timeout drains only what is already queued and returns at once, which is why
        // callers repeat it inside WaitUntil.
        while (enet_host_service(host, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) {
                // On the listening side this is the layer's client, which Send then addresses.
                peer = event.peer;
                connected = true;
            }
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                // Copies the payload out before the packet is destroyed on the next line.
                received.emplace_back(event.packet->data, event.packet->data + event.packet->dataLength);
                enet_packet_destroy(event.packet);
            }
        }
    }
    void Send(const Bytes& bytes)
    {
        // An empty frame goes out as a zero-length packet. Reliable packets on one channel arrive
        // in the order sent, so a later frame is only seen after the earlier ones.
        enet_peer_send(peer, 98, enet_packet_create(bytes.empty() ? nullptr : bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host);
    }

    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool connected = false;
    std::vector<Bytes> received;
};

Bytes U32(std::uint32_t value)
{
    // Little-endian: U32(0x1234) gives 34 12 00 00.
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 24)};
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct Hostile {
    const char* name;
    Bytes frame;
};

// Sends each frame and expects one log line for it and nothing for the game; then a good frame
// still gets through.
template <class Interface>
void ExpectEachRefused(RawPeer& raw, Inbox<Interface>& inbox, LogCapture& log, const std::vector<Hostile>& frames)
{
    // The baseline is taken once. No hostile frame may add a record, and the good frame at the end
    // must add exactly one.
    const std::size_t records = inbox.records.size();
    for (const Hostile& hostile : frames) {
        SCOPED_TRACE(hostile.name);
        const std::size_t before = log.Count();
        raw.Send(hostile.frame);
        // Waits for the log to grow, then requires exactly one new line, so a frame that logs
        // twice also fails.
        EXPECT_TRUE(WaitUntil([&] { raw.Service(); inbox.Pump(); }, [&] { return log.Count() > before; }));
        EXPECT_EQ(log.Count(), before + 1);
        EXPECT_EQ(inbox.records.size(), records);
    }
    // Record 61 with one payload byte, sent on the same reliable channel after every hostile
    // frame. Its arrival shows the link survived them all.
    raw.Send({0, 61, 5});
    ASSERT_TRUE(WaitUntil([&] { raw.Service(); inbox.Pump(); }, [&] { return inbox.Count(61) == 1; }));
    EXPECT_EQ(inbox.records.size(), records + 1);
}

TEST(NetHostile, ServerDropsEveryMalformedFrameAndKeepsTheLink)
{
    LogCapture log;
    Server server(QuietConfig(log));
    // Any call that runs fails the test, so the call cases show a refusal rather than a silent
    // run.
    ASSERT_TRUE(server.RegisterRemoteProcedure("TI", [](const RpcCall&) { FAIL() << "no call may run"; }));
    ASSERT_TRUE(server.Start(4, 0));
    Inbox<Server> host(server);
    RawPeer raw(false, server.GetLocalPort());
    ASSERT_TRUE(WaitUntil([&] { raw.Service(); host.Pump(); }, [&] { return raw.connected; }));

    // A moment far ahead of the server's clock, used for the pong that echoes a time not yet
    // reached.
    const std::uint32_t future = GetTime() + 100000;
    // Before the greeting, even a well-formed record or call is refused. Here only the game's
    // empty inbox is checked, not the number of log lines.
    const std::vector<Hostile> beforeHello = {
        {"record before the greeting", {0, 60, 1}},
        {"call before the greeting", {1, 0, 2, 'T', 'I', 0, 0, 0, 0}},
        {"greeting with an overlong password", Join({{2, 1}, U32(5), {200}})},
        {"greeting cut short", {2, 1, 1, 2}},
    };
    for (const Hostile& hostile : beforeHello) {
        SCOPED_TRACE(hostile.name);
        const std::size_t before = log.Count();
        raw.Send(hostile.frame);
        EXPECT_TRUE(WaitUntil([&] { raw.Service(); host.Pump(); }, [&] { return log.Count() > before; }));
        EXPECT_TRUE(host.records.empty());
    }
    // The good greeting differs from the overlong one only in its last byte, 0 instead of 200. The
    // host's record 19 shows it was taken.
    raw.Send(Join({{2, 1}, U32(5), {0}}));
    ASSERT_TRUE(WaitUntil([&] { raw.Service(); host.Pump(); }, [&] { return host.Count(19) == 1; }));

    // One refusal per frame after the greeting. The repeated greeting among them shows a greeting
    // is taken only once.
    ExpectEachRefused(raw, host, log, {
        {"empty frame", {}},
        {"unknown frame kind", {7, 1}},
        {"empty record", {0}},
        {"time stamp without identifier", {0, 23, 1, 2, 3, 4}},
        {"time stamp cut short", {0, 23, 1, 2}},
        // The layer's events come only from the layer: a client's "15" would tell the host it quit.
        {"record posing as the player's quit", {0, 0x15}},
        {"record posing as a new player", {0, 19, 0, 0}},
        {"record posing as a modified packet", {0, 26}},
        {"time-stamped record posing as a lost connection", {0, 23, 1, 2, 3, 4, 22}},
        {"time-stamped record posing as a time stamp", {0, 23, 1, 2, 3, 4, 23, 9}},
        {"empty control", {2}},
        {"unknown control", {2, 99}},
        {"ping cut short", {2, 5, 1}},
        {"pong too long", Join({{2, 6}, U32(1), U32(2), {9}})},
        {"pong echoing a time not yet reached", Join({{2, 6}, U32(future), U32(2)})},
        {"second greeting", Join({{2, 1}, U32(5), {0}})},
        {"acceptance sent to a server", Join({{2, 2, 0, 0}, U32(1), {0, 0}, U32(1), U32(1)})},
        {"notice sent to a server", Join({{2, 7, 12, 0, 0}, U32(1), {0, 0}})},
        {"oversize static data", Join({{2, 4}, Bytes(8193, 1)})},
        {"call without a name", {1, 0, 0, 0, 0, 0, 0}},
        {"call longer than its bits", Join({{1, 0, 2, 'T', 'I'}, U32(9), {1, 2, 3}})},
        {"call shorter than its bits", Join({{1, 0, 2, 'T', 'I'}, U32(17), {1, 2}})},
        {"call with unknown flags", Join({{1, 2, 2, 'T', 'I'}, U32(8), {1}})},
        {"time-stamped call under 32 bits", Join({{1, 1, 2, 'T', 'I'}, U32(16), {1, 2}})},
        {"call name with a control byte", Join({{1, 0, 2, 'T', 1}, U32(0)})},
        {"call of an unregistered name", Join({{1, 0, 1, 'Z'}, U32(0)})},
        {"slice of a frame too short to slice", Join({{3}, U32(100), {0, 61}})},
        {"slice of a frame over the largest record", Join({{3}, U32(0xFFFFFFFFu), {0, 61}})},
        {"slice longer than its frame", Join({{3}, U32(16385), Bytes(16386, 0)})},
        {"slice without bytes", Join({{3}, U32(20000)})},
        {"bit length past the frame", Join({{1, 0, 2, 'T', 'I'}, U32(0xFFFFFFFFu)})},
    });
}

TEST(NetHostile, ClientDropsEveryMalformedFrameAndKeepsTheLink)
{
    LogCapture log;
    // Listens on a free loopback port and plays the server the client connects to.
    RawPeer raw(true, 0);
    ASSERT_NE(raw.host, nullptr);
    Client client(QuietConfig(log));
    ASSERT_TRUE(client.Connect("127.0.0.1", raw.Port(), 0));
    Inbox<Client> player(client);
    // Also waits for the client's first frame, so whatever the client sends on connecting is in
    // before the hostile frames begin.
    ASSERT_TRUE(WaitUntil([&] { raw.Service(); player.Pump(); }, [&] { return raw.connected && !raw.received.empty(); }));

    // Carries slot 3 and port bytes 34 12, read back as index 3 and port 0x1234 by the checks
    // below.
    const Bytes goodAccept = Join({{2, 2, 3, 0}, U32(0x0100007F), {0x34, 0x12}, U32(0), U32(1)});
    // These run while the client is not yet accepted. An acceptance cut short or naming slot 32 is
    // refused, while slot 3 in goodAccept is taken afterwards.
    ExpectEachRefused(raw, player, log, {
        {"acceptance cut short", {2, 2, 3}},
        {"acceptance of slot 32", Join({{2, 2, 32, 0}, U32(1), {0, 0}, U32(0), U32(1)})},
        {"greeting sent to a client", Join({{2, 1}, U32(5), {0}})},
        {"static data sent by a client", {2, 4, 1}},
        {"ping table cut short", {2, 8, 1, 2}},
        {"random integer cut short", {2, 9, 1}},
        {"notice of slot 40", Join({{2, 7, 12, 40, 0}, U32(1), {0, 0}})},
        {"notice of event 30", Join({{2, 7, 30, 1, 0}, U32(1), {0, 0}})},
        // A server's "0d 03 73" would make the client see player 29443 leave.
        {"record posing as another player's loss", {0, 0x0d, 0x03, 0x73}},
        {"record posing as the server's shutdown", {0, 21}},
        {"record posing as the acceptance", {0, 18, 3, 0}},
        {"time-stamped record posing as a ban", {0, 23, 1, 2, 3, 4, 17}},
    });
    raw.Send(goodAccept);
    ASSERT_TRUE(WaitUntil([&] { raw.Service(); player.Pump(); }, [&] { return player.Count(18) == 1; }));
    EXPECT_EQ(client.GetPlayerIndex(), 3);
    EXPECT_EQ(client.GetPlayerId().port, 0x1234);
    // A second, identical acceptance must add a log line while Count(18) stays at one.
    const std::size_t before = log.Count();
    raw.Send(goodAccept);
    ASSERT_TRUE(WaitUntil([&] { raw.Service(); player.Pump(); }, [&] { return log.Count() > before; }));
    EXPECT_EQ(player.Count(18), 1) << "a second acceptance is refused";
}

} // namespace
