#include <gtest/gtest.h>

#include "tests/platform/net/NetFixture.h"

namespace timestamptest {

// The directive stays in the file's own namespace, away from the files compiled with it.
using namespace nettest;

namespace {

std::uint32_t StampOf(const Record& record)
{
    return record.bytes[1] | record.bytes[2] << 8 | record.bytes[3] << 16 | static_cast<std::uint32_t>(record.bytes[4]) << 24;
}

TEST(NetTimestamp, StampsAreConvertedAtEveryHopThroughTheHostsRelay)
{
    // Clocks far apart, one across the wrap of 32 bits, that stand still: every round trip
    // measures 0, so each peer knows the others' clocks exactly, and a stamp must arrive at every
    // hop as the very time it was sent at, however long a loaded machine keeps it on the way.
    constexpr std::uint32_t hostTime = 7000, senderTime = hostTime + 0xFFFF0000u, receiverTime = hostTime + 12345678u;
    LogCapture log;
    PeerConfig hostConfig = QuietConfig(log);
    hostConfig.clock = [] { return hostTime; };
    PeerConfig senderConfig = QuietConfig(log);
    senderConfig.clock = [] { return senderTime; };
    PeerConfig receiverConfig = QuietConfig(log);
    receiverConfig.clock = [] { return receiverTime; };

    Server server(hostConfig);
    ASSERT_TRUE(server.Start(4, 0));
    Client sender(senderConfig), receiver(receiverConfig);
    ASSERT_TRUE(sender.Connect("127.0.0.1", server.GetLocalPort(), 0));
    ASSERT_TRUE(receiver.Connect("127.0.0.1", server.GetLocalPort(), 0));
    Inbox<Server> host(server);
    Inbox<Client> a(sender), b(receiver);
    const auto pump = [&] { host.Pump(); a.Pump(); b.Pump(); };
    ASSERT_TRUE(WaitUntil(pump, [&] {
        // Each peer has had a ping answered on the others' still clocks: a round trip of 0.
        return host.Count(24) == 2 && server.GetAveragePing(0) == 0 && server.GetAveragePing(1) == 0 &&
               sender.GetAveragePing() == 0 && receiver.GetAveragePing() == 0;
    }));

    const std::uint32_t now = sender.GetTime();
    ASSERT_EQ(now, senderTime);
    std::uint8_t record[35] = {23, static_cast<std::uint8_t>(now), static_cast<std::uint8_t>(now >> 8),
                               static_cast<std::uint8_t>(now >> 16), static_cast<std::uint8_t>(now >> 24), 50};
    ASSERT_TRUE(sender.Send(record, sizeof record, PacketPriority::High, PacketReliability::UnreliableSequenced, 2));
    ASSERT_TRUE(WaitUntil(pump, [&] { return host.Count(23) == 1; }));
    const Record& atHost = *host.First(23);
    EXPECT_EQ(StampOf(atHost), hostTime);
    EXPECT_EQ(atHost.bytes[5], 50);

    ASSERT_TRUE(server.SendToAllExcept(atHost.bytes.data(), atHost.bytes.size(), atHost.index, PacketPriority::High,
                                       PacketReliability::ReliableOrdered));
    ASSERT_TRUE(WaitUntil(pump, [&] { return b.Count(23) == 1; }));
    EXPECT_EQ(StampOf(*b.First(23)), receiverTime);
    EXPECT_EQ(a.Count(23), 0);
}

} // namespace

} // namespace timestamptest
