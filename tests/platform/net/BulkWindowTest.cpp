// How much of a bulk record of low priority the layer hands to ENet at once while nothing of
// higher priority waits: nearly a whole window, so that the transfer keeps the link's speed (a
// link's speed is a window a round trip). Seen by a bare ENet client that never acknowledges
// anything: what reaches it is what the server may have on the way, without a clock involved.
#include <gtest/gtest.h>

#include "tests/platform/net/NetFixture.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <sys/socket.h>

#include <cstring>
#include <map>
#include <utility>

namespace bulkwindowtest {

// The directive stays in the file's own namespace, away from the files compiled with it.
using namespace nettest;

namespace {

// A bare ENet client of the server that greets as the layer does; once greeted it is serviced no
// more, and the datagrams that reach it are read from its socket as they lie.
class SilentPlayer {
public:
    explicit SilentPlayer(std::uint16_t serverPort)
    {
        enet_initialize();
        host = enet_host_create(nullptr, 1, 99, 0, 0);
        if (!host)
            return;
        host->checksum = enet_crc32; // as the layer's hosts sum their datagrams
        ENetAddress address{};
        address.host = htonl(INADDR_LOOPBACK);
        address.port = serverPort;
        peer = enet_host_connect(host, &address, 99, 0);
    }
    ~SilentPlayer()
    {
        if (host)
            enet_host_destroy(host);
    }
    SilentPlayer(const SilentPlayer&) = delete;
    SilentPlayer& operator=(const SilentPlayer&) = delete;

    void Service()
    {
        ENetEvent event;
        while (enet_host_service(host, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT && !greeted) {
                // The layer's greeting: a control frame, its time and an empty password.
                const std::uint8_t hello[] = {2, 1, 5, 0, 0, 0, 0};
                enet_peer_send(peer, 98, enet_packet_create(hello, sizeof hello, ENET_PACKET_FLAG_RELIABLE));
                enet_host_flush(host);
                greeted = true;
            }
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                ++received;
                enet_packet_destroy(event.packet);
            }
        }
    }

    // Reads the datagrams waiting on the socket and adds the distinct bytes of the reliable
    // fragments of ENet channel 0 (a retransmission counts once).
    void ReadFragments()
    {
        std::uint8_t datagram[4096];
        for (;;) {
            const ssize_t size = ::recv(host->socket, datagram, sizeof datagram, MSG_DONTWAIT);
            if (size <= 0)
                return;
            ReadCommands(datagram, static_cast<std::size_t>(size));
        }
    }

    std::size_t DistinctBytes() const
    {
        std::size_t total = 0;
        for (const auto& [key, bytes] : fragments)
            total += bytes;
        return total;
    }

    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool greeted = false;
    int received = 0;

private:
    void ReadCommands(const std::uint8_t* data, std::size_t size)
    {
        if (size < 2)
            return;
        std::uint16_t field = 0;
        std::memcpy(&field, data, 2);
        field = ENET_NET_TO_HOST_16(field);
        std::size_t at = (field & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader) : 2;
        at += sizeof(enet_uint32); // the checksum
        while (at + sizeof(ENetProtocolCommandHeader) <= size) {
            ENetProtocolCommandHeader header{};
            std::memcpy(&header, data + at, sizeof header);
            const std::uint8_t command = header.command & ENET_PROTOCOL_COMMAND_MASK;
            const std::size_t commandSize = enet_protocol_command_size(command);
            if (commandSize == 0 || at + commandSize > size)
                return;
            std::size_t dataLength = 0;
            if (command == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT || command == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT) {
                ENetProtocolSendFragment fragment{};
                std::memcpy(&fragment, data + at, sizeof fragment);
                dataLength = ENET_NET_TO_HOST_16(fragment.dataLength);
                if (command == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT && header.channelID == 0)
                    fragments[{ENET_NET_TO_HOST_16(fragment.startSequenceNumber), ENET_NET_TO_HOST_32(fragment.fragmentNumber)}] =
                        dataLength;
            } else if (command == ENET_PROTOCOL_COMMAND_SEND_RELIABLE) {
                ENetProtocolSendReliable reliable{};
                std::memcpy(&reliable, data + at, sizeof reliable);
                dataLength = ENET_NET_TO_HOST_16(reliable.dataLength);
            } else if (command == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE) {
                ENetProtocolSendUnreliable unreliable{};
                std::memcpy(&unreliable, data + at, sizeof unreliable);
                dataLength = ENET_NET_TO_HOST_16(unreliable.dataLength);
            } else if (command == ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED) {
                ENetProtocolSendUnsequenced unsequenced{};
                std::memcpy(&unsequenced, data + at, sizeof unsequenced);
                dataLength = ENET_NET_TO_HOST_16(unsequenced.dataLength);
            }
            at += commandSize + dataLength;
        }
    }

    std::map<std::pair<std::uint16_t, std::uint32_t>, std::size_t> fragments;
};

TEST(NetBulkWindow, ABulkRecordWithNothingOfHigherPriorityFillsNearlyTheWholeWindow)
{
    LogCapture log;
    Server server(QuietConfig(log));
    ASSERT_TRUE(server.Start(2, 0));
    Inbox<Server> host(server);
    SilentPlayer player(server.GetLocalPort());
    ASSERT_NE(player.host, nullptr);
    ASSERT_TRUE(WaitUntil([&] { player.Service(); host.Pump(); }, [&] { return host.Count(19) == 1; }));
    // What the server sent on acceptance (its acceptance, data, random word and seed) is taken and
    // acknowledged; from here on the player is silent.
    ASSERT_TRUE(WaitUntil([&] { player.Service(); host.Pump(); }, [&] { return player.received >= 4; }));
    player.ReadFragments();
    ASSERT_EQ(player.DistinctBytes(), 0u);

    std::vector<std::uint8_t> bulk(1u << 20, 7);
    bulk[0] = 98;
    ASSERT_TRUE(server.SendToPlayer(bulk.data(), bulk.size(), 0, PacketPriority::Low, PacketReliability::ReliableOrdered, 0));
    // ENet's window of a connection with no bandwidth limits is 64 KB; sharing it by halves gave a
    // bulk record 32 KB a round trip.
    constexpr std::size_t kWindow = 64 * 1024;
    EXPECT_TRUE(WaitUntil([&] { host.Pump(); player.ReadFragments(); }, [&] { return player.DistinctBytes() >= kWindow * 5 / 8; },
                          std::chrono::seconds(20)))
        << player.DistinctBytes() << " bytes";
    player.ReadFragments();
    EXPECT_LE(player.DistinctBytes(), kWindow) << "never more than the window";
}

} // namespace

} // namespace bulkwindowtest
