#include <gtest/gtest.h>

#include "tests/platform/net/NetFixture.h"

#include <algorithm>

namespace prioritytest {

// The directive stays in the file's own namespace, away from the files compiled with it.
using namespace nettest;

namespace {

std::vector<std::uint8_t> Bulk(std::uint8_t id, std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 12));
    bytes[0] = id;
    return bytes;
}

// Where the record of that id (and, for n from 0, that number in byte 1) arrived; -1: not yet.
std::ptrdiff_t Position(const std::vector<Record>& records, std::uint8_t id, int n = -1)
{
    const auto found = std::find_if(records.begin(), records.end(),
                                    [&](const Record& r) { return r.Id() == id && (n < 0 || r.bytes[1] == n); });
    return found == records.end() ? -1 : found - records.begin();
}

// A quick-save download (low priority, reliable) of megabytes must not hold up the game's records
// of high priority sent after it: they pass it. Records of its own ordered channel stay behind it,
// and the bulk record arrives whole, also over a link that loses and reorders datagrams.
TEST(NetPriority, HighPriorityRecordsPassABulkRecordOfLowPriority)
{
    struct Case {
        const char* name;
        LinkConditions link;
        std::size_t bulk;
        PacketReliability bulkReliability;
        PacketReliability smallReliability;
    };
    const Case cases[] = {
        {"ordered, clean link", {}, 4u << 20, PacketReliability::ReliableOrdered, PacketReliability::ReliableOrdered},
        {"unordered reliable, clean link", {}, 4u << 20, PacketReliability::Reliable, PacketReliability::Reliable},
        {"ordered, lossy link", {0.05, 0.02, 0.05, 3}, 1u << 20, PacketReliability::ReliableOrdered, PacketReliability::ReliableOrdered},
        // A round trip of 20 ms, where the bulk record fills nearly the whole window.
        {"ordered, slow link", {.delayMs = 10}, 1u << 20, PacketReliability::ReliableOrdered, PacketReliability::ReliableOrdered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        PeerConfig config = QuietConfig(log);
        config.link = c.link;
        Pair pair(config, config);
        ASSERT_TRUE(pair.Open());
        for (const bool fromHost : {false, true}) {
            SCOPED_TRACE(fromHost ? "host to client" : "client to host");
            const auto send = [&](const std::vector<std::uint8_t>& record, PacketPriority priority, PacketReliability reliability,
                                  int channel) {
                return fromHost ? pair.server.SendToAllExcept(record.data(), record.size(), kNoPlayerIndex, priority, reliability, channel)
                                : pair.client.Send(record.data(), record.size(), priority, reliability, channel);
            };
            auto& records = fromHost ? pair.player.records : pair.host.records;
            records.clear();
            const std::vector<std::uint8_t> bulk = Bulk(98, c.bulk);
            ASSERT_TRUE(send(bulk, PacketPriority::Low, c.bulkReliability, 0));
            constexpr int kSmall = 20;
            for (int n = 0; n < kSmall; ++n)
                ASSERT_TRUE(send({130, static_cast<std::uint8_t>(n), 7}, PacketPriority::High, c.smallReliability, 1));
            // Of the bulk record's own class and channel: after it when that is ordered.
            ASSERT_TRUE(send({131, 0}, PacketPriority::High, c.bulkReliability, 0));
            ASSERT_TRUE(WaitUntil([&] { pair.Pump(); }, [&] { return Position(records, 131) >= 0 && Position(records, 98) >= 0; }));

            const std::ptrdiff_t bulkAt = Position(records, 98);
            ASSERT_GE(bulkAt, 0);
            EXPECT_TRUE(records[bulkAt].bytes == bulk) << "the bulk record arrives whole";
            for (int n = 0; n < kSmall; ++n) {
                const std::ptrdiff_t at = Position(records, 130, n);
                ASSERT_GE(at, 0) << n;
                EXPECT_LT(at, bulkAt) << "record " << n << " waited for the bulk record";
            }
            if (c.bulkReliability == PacketReliability::ReliableOrdered) {
                EXPECT_GT(Position(records, 131), bulkAt);
            }
            EXPECT_EQ(records.size(), static_cast<std::size_t>(kSmall + 2));
        }
        EXPECT_TRUE(pair.client.IsConnected());
    }
}

// A procedure call of medium priority longer than a slice goes in slices and arrives whole, and a
// later call of its channel, of high priority, after it.
TEST(NetPriority, SlicedProcedureCallsArriveWholeAndInOrder)
{
    LogCapture log;
    PeerConfig config = QuietConfig(log);
    Server server(config);
    Client client(config);
    std::vector<std::vector<std::uint8_t>> calls;
    ASSERT_TRUE(server.RegisterRemoteProcedure("Q", [&](const RpcCall& call) {
        calls.emplace_back(call.data, call.data + (call.bitLength + 7) / 8);
    }));
    ASSERT_TRUE(server.Start(2, 0));
    ASSERT_TRUE(client.Connect("127.0.0.1", server.GetLocalPort(), 0));
    Inbox<Server> host(server);
    Inbox<Client> player(client);
    ASSERT_TRUE(WaitUntil([&] { host.Pump(); player.Pump(); }, [&] { return host.Count(24) == 1; }));
    const std::vector<std::uint8_t> big = Bulk(1, 300000), small = {5, 6, 7};
    ASSERT_TRUE(client.Rpc("Q", big.data(), static_cast<std::uint32_t>(big.size() * 8), PacketPriority::Medium,
                           PacketReliability::ReliableOrdered, 0, false));
    ASSERT_TRUE(client.Rpc("Q", small.data(), 24, PacketPriority::High, PacketReliability::ReliableOrdered, 0, false));
    ASSERT_TRUE(WaitUntil([&] { host.Pump(); player.Pump(); }, [&] { return calls.size() == 2; }));
    EXPECT_TRUE(calls[0] == big);
    EXPECT_TRUE(calls[1] == small);
    EXPECT_EQ(log.Count(), 0u);
}

} // namespace

} // namespace prioritytest
