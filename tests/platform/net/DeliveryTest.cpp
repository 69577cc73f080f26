/*
 * Drives a connected client and host (the Pair from the net fixture) over loopback and checks what
 * arrives. It covers each reliability class over a lossy link, a burst larger than the send
 * window, multi-megabyte records and the size limit, refused sends, pushed-back and held packets,
 * and damaged datagrams. Records carry an id byte and, from byte 1, a sequence number that
 * Sequence reads back, so order, loss and duplicates can be counted per id. LogCapture collects
 * what each peer logs, and most tests assert how many lines appear, so each refusal or drop must
 * log exactly once.
 */
#include <gtest/gtest.h>

#include "tests/platform/net/NetFixture.h"

#include <algorithm>
#include <set>

using namespace nettest;

namespace {

// Reads bytes 1 to 3 as a little-endian 24-bit number. For n = 300 the senders write 44, 1, 0, and
// 44 | 1 << 8 gives 300 back. Byte 3 is 0 in every record sent here, and the record needs at least
// four bytes.
std::uint32_t Sequence(const Record& record) { return record.bytes[1] | record.bytes[2] << 8 | record.bytes[3] << 16; }

TEST(NetDelivery, EveryReliabilityKeepsItsPromiseOverABadLink)
{
    LogCapture log;
    PeerConfig config = QuietConfig(log);
    // The class 0 and 1 checks at the end expect this setting to make the link lose datagrams.
    config.link = {0.2, 0.1, 0.1, 7};
    Pair pair(config, config);
    ASSERT_TRUE(pair.Open());

    constexpr std::uint32_t kMessages = 300;
    constexpr int kClasses = 5;
    // Class k goes with id 100 + k on channel k + 1, so each class can be picked out of the host's
    // inbox and checked on its own.
    for (std::uint32_t n = 0; n < kMessages; ++n) {
        for (int k = 0; k < kClasses; ++k) {
            // The layout is the id, the sequence low byte, the high byte, a zero that Sequence
            // also reads, and a trailing 0xAB marker; the size check in of() catches records that
            // were cut or padded.
            const std::uint8_t record[] = {static_cast<std::uint8_t>(100 + k), static_cast<std::uint8_t>(n),
                                           static_cast<std::uint8_t>(n >> 8), 0, 0xAB};
            ASSERT_TRUE(pair.client.Send(record, sizeof record, PacketPriority::High, static_cast<PacketReliability>(k), k + 1));
        }
    }
    // Collects, in arrival order, the sequence numbers the host received with id 100 + k; every
    // call rescans all records, so it can run inside the wait condition.
    const auto of = [&pair](int k) {
        std::vector<std::uint32_t> sequence;
        for (const Record& record : pair.host.records)
            if (record.Id() == 100 + k) {
                EXPECT_EQ(record.bytes.size(), 5u);
                sequence.push_back(Sequence(record));
            }
        return sequence;
    };
    // The reliable classes all complete; the newest of the reliable sequenced class arrives.
    ASSERT_TRUE(WaitUntil([&] { pair.Pump(); }, [&] {
        const auto sequenced = of(4);
        // Only the last record of class 4 is asked for: a sequenced class may skip older records,
        // so its newest, 299, is the one it must deliver.
        return of(2).size() == kMessages && of(3).size() == kMessages && !sequenced.empty() && sequenced.back() == kMessages - 1;
    }));

    std::vector<std::uint32_t> all(kMessages);
    for (std::uint32_t n = 0; n < kMessages; ++n)
        all[n] = n;
    // Class 2 may deliver out of order, so it is sorted before the comparison with 0..299; a
    // duplicate or gap would still make the vectors differ.
    auto reliable = of(2);
    std::sort(reliable.begin(), reliable.end());
    EXPECT_EQ(reliable, all) << "reliable: every record once";
    EXPECT_EQ(of(3), all) << "reliable ordered: every record once, in order";
    for (int k : {1, 4}) {
        const auto sequence = of(k);
        // greater_equal stops at the first pair where the number does not rise, so finding none
        // means strictly increasing, with no reordering and no duplicate; for 3, 5, 5 it stops at
        // the first 5.
        EXPECT_TRUE(std::adjacent_find(sequence.begin(), sequence.end(), std::greater_equal<>()) == sequence.end())
            << "class " << k << ": never an older record after a newer one";
    }
    for (int k : {0, 1}) {
        const auto sequence = of(k);
        const std::set<std::uint32_t> distinct(sequence.begin(), sequence.end());
        EXPECT_EQ(distinct.size(), sequence.size()) << "class " << k << ": no duplicates";
        // A count below 300 proves the link did drop something, so the lossy classes were really
        // exercised.
        EXPECT_LT(sequence.size(), kMessages) << "class " << k << ": the link does lose datagrams";
    }
}

// A sender that never receives: the records its window holds back still leave as acknowledgements
// come, and the last few of the burst, which fill no datagram, leave without a further call.
TEST(NetDelivery, BurstBeyondTheWindowArrivesWholeWhileTheSenderNeverReceives)
{
    LogCapture log;
    Pair pair(QuietConfig(log), QuietConfig(log));
    ASSERT_TRUE(pair.Open());
    constexpr std::uint32_t kMessages = 2003; // about 90 KB: more than ENet keeps in flight
    for (std::uint32_t n = 0; n < kMessages; ++n) {
        std::uint8_t record[40] = {110, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)};
        ASSERT_TRUE(pair.client.Send(record, sizeof record, PacketPriority::High, PacketReliability::ReliableOrdered));
    }
    // Only the host is pumped: the client's side must release the records its window held back as
    // acknowledgements come in, and send the last ones without another client call.
    ASSERT_TRUE(WaitUntil([&] { pair.host.Pump(); }, [&] { return pair.host.Count(110) == static_cast<int>(kMessages); }));
    for (std::uint32_t n = 0; n < kMessages; ++n)
        ASSERT_EQ(Sequence(pair.host.records[n]), n);
    // A full send window must not be logged as a problem.
    EXPECT_EQ(log.Count(), 0u);
}

TEST(NetDelivery, RecordsOfMegabytesArriveWholeAndTheLimitIsKept)
{
    LogCapture log;
    PeerConfig config = QuietConfig(log);
    // Both ends take the 4 MiB limit, which is above the 3 MiB record below and below the one
    // built further down.
    config.maxRecordSize = 4u << 20;
    Pair pair(config, config);
    ASSERT_TRUE(pair.Open());

    std::vector<std::uint8_t> save(3u << 20);
    for (std::size_t i = 0; i < save.size(); ++i)
        save[i] = static_cast<std::uint8_t>(i * 31 + (i >> 12));
    // The first byte is the id that the player's inbox counts by.
    save[0] = 98;
    ASSERT_TRUE(pair.server.SendToPlayer(save.data(), save.size(), pair.client.GetPlayerIndex(), PacketPriority::Low,
                                         PacketReliability::ReliableOrdered));
    ASSERT_TRUE(WaitUntil([&] { pair.Pump(); }, [&] { return pair.player.Count(98) == 1; }));
    EXPECT_TRUE(pair.player.First(98)->bytes == save);

    // At maxRecordSize + 1 = 4194305 bytes, one past the limit, Send refuses the record and logs
    // exactly one line.
    const std::vector<std::uint8_t> over(config.maxRecordSize + 1, 1);
    EXPECT_FALSE(pair.client.Send(over.data(), over.size(), PacketPriority::Low, PacketReliability::ReliableOrdered));
    EXPECT_EQ(log.Count(), 1u);
}

TEST(NetDelivery, RefusedSendsAreNamedAndSendNothing)
{
    LogCapture log;
    Pair pair(QuietConfig(log), QuietConfig(log));
    ASSERT_TRUE(pair.Open());
    const std::uint8_t record[] = {23, 1, 2, 3, 4, 60};
    struct Case {
        const char* name;
        std::size_t length;
        int reliability;
        int channel;
    };
    // Each case breaks one rule: an empty record, a record starting with 23 that has 5 of the 6
    // bytes its time stamp and id need, channels 32 and -1 outside 0..31, and reliability 5, past
    // the five classes used elsewhere.
    const Case cases[] = {
        {"empty", 0, 3, 0},
        {"short time stamp", 5, 3, 0},
        {"channel 32", 6, 3, 32},
        {"channel -1", 6, 3, -1},
        {"reliability 5", 6, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = log.Count();
        EXPECT_FALSE(pair.client.Send(record, c.length, PacketPriority::High, static_cast<PacketReliability>(c.reliability), c.channel));
        // Each refusal logs exactly one line, so a case that fails quietly shows up in the count.
        EXPECT_EQ(log.Count(), before + 1);
    }
    // Records that the far end's game would take for the layer's own events.
    const std::uint8_t events[][7] = {{21}, {12, 3, 0}, {23, 1, 2, 3, 4, 18, 0}};
    for (const auto& posing : events) {
        const std::size_t before = log.Count();
        EXPECT_FALSE(pair.client.Send(posing, sizeof posing, PacketPriority::High, PacketReliability::ReliableOrdered));
        EXPECT_FALSE(pair.server.SendToAllExcept(posing, sizeof posing, kNoPlayerIndex, PacketPriority::High,
                                                 PacketReliability::ReliableOrdered));
        // Client and server each refuse and log once, so every row adds two lines.
        EXPECT_EQ(log.Count(), before + 2);
    }
    // Channel 31, the highest, is accepted; exactly one record arriving shows that none of the
    // refused sends reached the host.
    ASSERT_TRUE(pair.client.Send(record, sizeof record, PacketPriority::High, PacketReliability::ReliableOrdered, 31));
    ASSERT_TRUE(WaitUntil([&] { pair.Pump(); }, [&] { return !pair.host.records.empty(); }));
    EXPECT_EQ(pair.host.records.size(), 1u);
}

TEST(NetDelivery, PushedBackPacketComesFirstAndHeldPacketsStayValid)
{
    LogCapture log;
    Pair pair(QuietConfig(log), QuietConfig(log));
    ASSERT_TRUE(pair.Open());
    for (std::uint8_t id : {150, 151, 152}) {
        const std::uint8_t record[] = {id, id};
        ASSERT_TRUE(pair.client.Send(record, sizeof record, PacketPriority::High, PacketReliability::ReliableOrdered));
    }
    Server& server = pair.server;
    // Wait until all three are queued, without taking them.
    Packet* first = nullptr;
    // Keeps the first packet once it is received, so the wait does not also take the second.
    ASSERT_TRUE(WaitUntil([&] { first = first ? first : server.Receive(); }, [&] { return first != nullptr; }));
    ASSERT_EQ(first->data[0], 150);
    // The pushed-back packet must come out of the next Receive as the same pointer, ahead of 151
    // and 152.
    server.PushBackPacket(first);
    Packet* again = nullptr;
    ASSERT_TRUE(WaitUntil([&] { again = server.Receive(); }, [&] { return again != nullptr; }));
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->data[0], 150);

    // Receive again while holding the first, as a handler that pumps the network does.
    std::vector<Packet*> held{again};
    // Each Receive happens while earlier packets are still held; the loop below checks that their
    // data stayed intact.
    ASSERT_TRUE(WaitUntil([&] {
        if (Packet* packet = server.Receive())
            held.push_back(packet);
    }, [&] { return held.size() == 3; }));
    for (std::size_t i = 0; i < held.size(); ++i) {
        EXPECT_EQ(held[i]->length, 2u);
        // bitSize is length times 8: 2 bytes give 16 bits.
        EXPECT_EQ(held[i]->bitSize, 16u);
        EXPECT_EQ(held[i]->data[0], 150 + i);
        EXPECT_EQ(held[i]->data[1], 150 + i);
    }
    for (Packet* packet : held)
        server.DeallocatePacket(packet);

    Packet stranger;
    // A packet the server never handed out is refused by both calls, each logging once, and it is
    // not queued for Receive.
    server.DeallocatePacket(&stranger);
    server.PushBackPacket(&stranger);
    EXPECT_EQ(log.Count(), 2u);
    EXPECT_EQ(server.Receive(), nullptr);
}

// A game may still hold packets, and have pushed some back, when it destroys its interface: they go
// with it (the leak checker of the sanitizer build sees any that stay).
TEST(NetDelivery, PacketsHeldWhenTheInterfaceGoesAreFreedWithIt)
{
    LogCapture log;
    // Held by unique_ptr so the server can be destroyed in the middle of the test while the client
    // still lives.
    auto server = std::make_unique<Server>(QuietConfig(log));
    Client client(QuietConfig(log));
    ASSERT_TRUE(server->Start(2, 0));
    ASSERT_TRUE(client.Connect("127.0.0.1", server->GetLocalPort(), 0));
    Inbox<Client> player(client);
    ASSERT_TRUE(WaitUntil([&] { player.Pump(); }, [&] { return client.IsConnected(); }));
    for (std::uint8_t id : {160, 161, 162}) {
        const std::uint8_t record[] = {id, 0, 0, 0};
        ASSERT_TRUE(client.Send(record, sizeof record, PacketPriority::High, PacketReliability::ReliableOrdered));
    }
    std::vector<Packet*> held;
    ASSERT_TRUE(WaitUntil([&] {
        // Other packets are freed at once; only the three records sent here are kept.
        if (Packet* packet = server->Receive(); packet && packet->data[0] >= 160)
            held.push_back(packet);
        else if (packet)
            server->DeallocatePacket(packet);
    }, [&] { return held.size() == 3; }));
    // One packet is pushed back and two stay held; destroying the server must free both kinds and
    // log nothing.
    server->PushBackPacket(held.back());
    server.reset();
    EXPECT_EQ(log.Count(), 0u);
}

} // namespace

// Damaged datagrams in either direction: each is dropped and logged, ENet sends the records again,
// and neither end takes the damage for a quit or a lost link. Nor for a modified packet (26) of the
// peer whose address the datagram bears: anyone can write that address, and a host kicks for 26.
TEST(NetDelivery, DamagedDatagramsAreDroppedAndLoggedAndTheSessionGoesOn)
{
    // Runs once for each direction of damage, and each run builds its own log and pair.
    for (const bool damageAtHost : {true, false}) {
        SCOPED_TRACE(damageAtHost ? "damaged on the way to the host" : "damaged on the way to the client");
        LogCapture log;
        PeerConfig damaging = QuietConfig(log);
        damaging.link.seed = 11;
        // Only the damaging side's config has corruption set, with a fixed seed.
        damaging.link.corrupt = 0.2;
        Pair pair(damageAtHost ? damaging : QuietConfig(log), damageAtHost ? QuietConfig(log) : damaging);
        // Opened by hand, so that a report made during the handshake stays in the records.
        ASSERT_TRUE(pair.server.Start(2, 0));
        ASSERT_TRUE(pair.client.Connect("127.0.0.1", pair.server.GetLocalPort(), 0));
        ASSERT_TRUE(WaitUntil([&] { pair.Pump(); }, [&] { return pair.host.Count(24) == 1 && pair.player.Count(24) == 1; }));

        constexpr std::uint32_t kMessages = 200;
        for (std::uint32_t n = 0; n < kMessages; ++n) {
            const std::uint8_t record[] = {120, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0, 0x5A};
            ASSERT_TRUE(pair.client.Send(record, sizeof record, PacketPriority::High, PacketReliability::ReliableOrdered));
            ASSERT_TRUE(pair.server.SendToPlayer(record, sizeof record, 0, PacketPriority::High, PacketReliability::ReliableOrdered));
        }
        // Counts only records that match the next expected number, so it reaches 200 only if all
        // 200 intact records appear in order; a damaged, duplicate or early record just does not
        // advance n.
        const auto complete = [&](const auto& inbox) {
            std::uint32_t n = 0;
            for (const Record& record : inbox.records)
                if (record.Id() == 120 && record.bytes.size() == 5 && Sequence(record) == n && record.bytes[4] == 0x5A)
                    ++n;
            return n == kMessages;
        };
        ASSERT_TRUE(WaitUntil([&] { pair.Pump(); }, [&] { return complete(pair.host) && complete(pair.player); }));
        EXPECT_EQ(pair.host.Count(26), 0);
        EXPECT_EQ(pair.player.Count(26), 0);
        const std::vector<std::string> lines = log.Lines();
        // At least one drop must have been logged, which shows the damage hit a datagram in this
        // direction.
        EXPECT_GE(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) {
                                    return line.find("damaged datagram from 127.0.0.1:") != std::string::npos;
                                }),
                  1);
        // Neither end may see a record 21 or 22 as a result of the damage.
        for (const std::uint8_t lost : {21, 22}) {
            EXPECT_EQ(pair.host.Count(lost), 0);
            EXPECT_EQ(pair.player.Count(lost), 0);
        }
        // The session still holds afterwards: the client is connected and the host counts one
        // player.
        EXPECT_TRUE(pair.client.IsConnected());
        EXPECT_EQ(pair.server.GetConnectedPlayers(), 1);
    }
}
