#include <gtest/gtest.h>

#include "platform/net/Crc32.h"
#include "tests/platform/net/NetFixture.h"

#include <arpa/inet.h>
#include <enet/enet.h>

#include <algorithm>
#include <string>

using namespace nettest;

namespace {

// ENet's own sum of bytes, as a bare ENet host sums its datagrams.
std::uint32_t EnetSumOf(const std::uint8_t* data, std::size_t size)
{
    ENetBuffer buffer{};
    buffer.data = const_cast<std::uint8_t*>(data);
    buffer.dataLength = size;
    return ntohl(enet_crc32(&buffer, 1));
}

// A bare ENet client of the server that sums its datagrams with the given function.
class SummingClient {
public:
    SummingClient(std::uint16_t serverPort, ENetChecksumCallback sum)
    {
        enet_initialize();
        host = enet_host_create(nullptr, 1, 99, 0, 0);
        if (!host)
            return;
        host->checksum = sum;
        ENetAddress address{};
        address.host = htonl(INADDR_LOOPBACK);
        address.port = serverPort;
        enet_host_connect(host, &address, 99, 0);
        enet_host_flush(host);
    }
    ~SummingClient()
    {
        if (host)
            enet_host_destroy(host);
    }
    SummingClient(const SummingClient&) = delete;
    SummingClient& operator=(const SummingClient&) = delete;

    void Service()
    {
        ENetEvent event;
        while (host && enet_host_service(host, &event, 0) > 0) {
            connected = connected || event.type == ENET_EVENT_TYPE_CONNECT;
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
    }
    std::uint16_t Port() const
    {
        ENetAddress bound{};
        return enet_socket_get_address(host->socket, &bound) == 0 ? bound.port : 0;
    }

    ENetHost* host = nullptr;
    bool connected = false;
};

// ENet's sum with one bit off: what a damaged datagram or a forger who does not know the
// connection's sum gives.
enet_uint32 SumOneBitOff(const ENetBuffer* buffers, std::size_t count) { return enet_crc32(buffers, count) ^ htonl(1); }

} // namespace

// The layer's sum is ENet's CRC-32 (a bare ENet peer that sums with it talks to the layer) through
// every path: whole blocks folded, the bytes after them, short runs alone, any alignment, and a sum
// carried on from one piece to the next.
TEST(NetDatagramSum, EqualsEnetsCrc32OverEveryLengthAlignmentAndSplit)
{
    const std::string check = "123456789";
    EXPECT_EQ(platform::net::Crc32(0, check.data(), check.size()), 0xCBF43926u);
    EXPECT_EQ(platform::net::Crc32(0, nullptr, 0), 0u);

    std::vector<std::uint8_t> bytes(4096 + 16);
    std::uint32_t noise = 0x2545F491u;
    for (std::uint8_t& byte : bytes) {
        noise = noise * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(noise >> 24);
    }
    for (const std::size_t size :
         {1u, 7u, 8u, 9u, 15u, 16u, 17u, 24u, 31u, 32u, 48u, 63u, 64u, 65u, 79u, 80u, 127u, 128u, 129u, 200u, 1400u, 1500u, 4096u}) {
        for (std::size_t offset = 0; offset < 16; ++offset) {
            const std::uint8_t* at = bytes.data() + offset;
            const std::uint32_t expected = EnetSumOf(at, size);
            EXPECT_EQ(platform::net::Crc32(0, at, size), expected) << size << " bytes at " << offset;
            EXPECT_EQ(platform::net::Crc32Bytewise(0, at, size), expected) << size << " bytes at " << offset;
            for (const std::size_t split : {std::size_t{1}, size / 3, size - 1}) {
                const std::uint32_t first = platform::net::Crc32(0, at, split);
                EXPECT_EQ(platform::net::Crc32(first, at + split, size - split), expected)
                    << size << " bytes at " << offset << " split at " << split;
            }
        }
    }
}

// A bare ENet client that sums its datagrams as ENet does is answered; one whose sums are off by a
// bit never is: its connection request is dropped as damaged before ENet reads it.
TEST(NetDatagramSum, OnlyDatagramsWithTheRightSumAreRead)
{
    LogCapture log;
    Server server(QuietConfig(log));
    ASSERT_TRUE(server.Start(4, 0));
    SummingClient forger(server.GetLocalPort(), SumOneBitOff);
    ASSERT_NE(forger.host, nullptr);
    const std::string damaged = "damaged datagram from 127.0.0.1:" + std::to_string(forger.Port());
    const auto loggedDamage = [&] {
        const std::vector<std::string> lines = log.Lines();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(damaged) != std::string::npos; });
    };
    Inbox<Server> host(server);
    ASSERT_TRUE(WaitUntil([&] { host.Pump(); forger.Service(); }, loggedDamage));
    // An honest client asks after the forger's request was read, and is answered; an answer to the
    // forger would have left with the service that read its request, before the honest one's.
    SummingClient honest(server.GetLocalPort(), enet_crc32);
    ASSERT_NE(honest.host, nullptr);
    ASSERT_TRUE(WaitUntil([&] { host.Pump(); honest.Service(); }, [&] { return honest.connected; }));
    forger.Service();
    EXPECT_FALSE(forger.connected);
    EXPECT_TRUE(host.records.empty()); // neither greeted: the game heard of nobody
}
