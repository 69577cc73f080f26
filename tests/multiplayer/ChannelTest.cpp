// The game's records leave on the ordering channel their row gives: a record of its own channel
// is not held behind a bulk record that a slow link is still carrying on channel 0.
#include "multiplayer/GameNetwork.h"
#include "mission/MissionState.h"
#include "multiplayer/senders/GameNetworkTransport.h"
#include "tests/platform/net/NetFixture.h"

#include <gtest/gtest.h>

using namespace nettest;

TEST(GameChannels, ARecordOnItsRowsChannelPassesABulkRecordOnChannelZero)
{
    LogCapture log;
    PeerConfig config = QuietConfig(log);
    Server host(config);
    ASSERT_TRUE(host.Start(2, 0));
    GameNetwork network(MissionState::Instance()->SessionParts(), *Application::Instance(), *Options::Instance(), config);
    network.UsePort(host.GetLocalPort());
    ASSERT_TRUE(network.Connect("127.0.0.1"));
    Inbox<Server> received(host);
    Inbox<Client> player(network.Client().Interface());
    ASSERT_TRUE(WaitUntil([&] { received.Pump(); player.Pump(); }, [&] { return received.Count(24) == 1; }));
    received.records.clear();

    GameNetworkTransport transport(network);
    std::vector<std::uint8_t> bulk(1u << 20, 0x55);
    bulk[0] = 98;
    ASSERT_TRUE(transport.SendToServer(bulk.data(), bulk.size(), PacketPriority::Low,
                                       PacketReliability::ReliableOrdered, 0));
    // A chat line goes on channel 3 (its row): nothing of its channel waits before it.
    const std::uint8_t chat[] = {70, 1, 2, 3};
    ASSERT_TRUE(transport.SendToServer(chat, sizeof chat, PacketPriority::High, PacketReliability::ReliableOrdered, 3));
    ASSERT_TRUE(WaitUntil([&] { received.Pump(); player.Pump(); },
                          [&] { return received.Count(98) == 1 && received.Count(70) == 1; }));
    ASSERT_EQ(received.records.size(), 2u);
    EXPECT_EQ(received.records[0].Id(), 70) << "the chat line waited for the bulk record on another channel";
    EXPECT_EQ(received.records[1].Id(), 98);
}
