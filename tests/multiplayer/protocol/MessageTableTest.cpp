/*
 * Checks the static message table as a whole. Each identifier must have exactly one row, and each
 * record's fields must produce the length its row declares. The tests also pin which pair
 * identifier is the remote one, the send and relay parameters of listed rows, and which records a
 * client takes while no level runs. The helpers that read and rewrite the identifier and time
 * stamp at the front of a record are covered too, and so is the clamping of transit times.
 */
#include "protocol/MessageTable.h"
#include "protocol/MovementRecords.h"

#include <gtest/gtest.h>

#include <set>

namespace messagetabletest {

// The directive stays in the file's own namespace, away from the files compiled with it.
using namespace protocol;
using platform::net::PacketPriority;
using platform::net::PacketReliability;

TEST(MessageTableTest, EveryIdentifierHasOneRowAndEveryRowItsRecordsLength)
{
    std::set<int> seen;
    for (const MessageRow& row : AllMessages()) {
        SCOPED_TRACE(std::to_string(row.remoteId) + " " + row.name);
        // A duplicate identifier, whether remote or host, fails the insert, so no two rows can
        // share one.
        EXPECT_TRUE(seen.insert(row.remoteId).second);
        if (row.IsPair()) {
            EXPECT_TRUE(seen.insert(row.hostId).second);
        }
        EXPECT_EQ(FindMessage(row.remoteId), &row);
        // For a row that is not a pair, hostId must still lead back to this same row.
        EXPECT_EQ(FindMessage(row.hostId), &row);
        // Rows raised by the network layer carry no record in either direction.
        if (row.origin == Origin::Layer) {
            EXPECT_EQ(row.hostRecord, nullptr);
            EXPECT_EQ(row.clientRecord, nullptr);
            continue;
        }
        EXPECT_TRUE(row.hostRecord || row.clientRecord);
        // For each direction, the length the row declares must match the length the record's own
        // fields compute, and a direction without a record declares None.
        for (auto [length, record] : {std::pair{row.toHost, row.hostRecord}, std::pair{row.toClient, row.clientRecord}}) {
            if (!record) {
                EXPECT_EQ(length.kind, Length::None);
                continue;
            }
            const Length fields = record->length();
            EXPECT_EQ(fields.kind, length.kind) << record->name;
            EXPECT_EQ(fields.bytes, length.bytes) << record->name;
        }
    }
    EXPECT_GE(seen.size(), 150u);
    // 0 and 255 belong to no row, and FindMessage returns null for them.
    EXPECT_EQ(FindMessage(0), nullptr);
    EXPECT_EQ(FindMessage(255), nullptr);
}

TEST(MessageTableTest, TheRemoteIdentifierOfAPairIsTheLowerOneOnlyForTheListedPairs)
{
    // For every pair listed here the remote identifier is the lower one, as with 50/51. For other
    // pairs it is the higher one, as with 190 remote and 139 host for the squad member update.
    const std::set<int> lowerIsRemote{48, 50, 57, 68, 72, 74, 76, 79, 82, 84, 86, 88, 90, 92, 96, 134, 136, 142};
    int pairs = 0;
    for (const MessageRow& row : AllMessages()) {
        if (!row.IsPair())
            continue;
        ++pairs;
        const int low = std::min(row.remoteId, row.hostId);
        EXPECT_EQ(row.remoteId == low, lowerIsRemote.count(low) == 1) << int(row.remoteId) << "/" << int(row.hostId);
        EXPECT_EQ(row.SendId(true), row.hostId);
        EXPECT_EQ(row.SendId(false), row.remoteId);
    }
    // SendId(true) gives the host identifier and SendId(false) the remote one; the table holds 42
    // pairs in all.
    EXPECT_EQ(pairs, 42);
}

TEST(MessageTableTest, SendParametersAndRelaysAsTheProtocolGivesThem)
{
    struct Case {
        int id;
        int priority, reliability, channel;
        Relay relay;
        // The numbers are the integer values of the PacketPriority and PacketReliability enums; -1
        // means relayRetuned is false.
        int relayReliability; // -1: the record's own
    };
    const Case cases[] = {
        {48, 1, 3, 0, Relay::AllExceptSender, -1},  // the default of a fixed record
        {51, 1, 1, 2, Relay::ByDistance, 1},        // player moving
        {69, 1, 1, 2, Relay::ByDistance, 0},        // player standing
        {139, 1, 1, 2, Relay::AllExceptSender, 2},  // squad member update
        {192, 1, 1, 2, Relay::AllExceptSender, 2},  // squad member move
        {67, 1, 4, 3, Relay::AllExceptSender, 2},   // typing
        {183, 2, 0, 0, Relay::None, -1},            // position request
        {184, 2, 2, 0, Relay::None, -1},            // its answer
        {70, 3, 3, 3, Relay::None, -1},             // chat
        {178, 1, 3, 0, Relay::AllExceptSender, -1}, // death: its reporter applied it
        {98, 3, 3, 0, Relay::None, -1},             // quick-save download
        {162, 2, 3, 0, Relay::None, -1},            // unpause to start
        {71, 1, 3, 0, Relay::All, -1},              // health: to the sender too
        {134, 1, 3, 0, Relay::All, -1},
        {79, 1, 3, 0, Relay::AllExceptSender, -1},  // damage report: its reporter applied it
        {86, 1, 3, 0, Relay::All, -1},
        {84, 1, 3, 0, Relay::All, -1},
        {100, 1, 3, 0, Relay::All, -1},
        {156, 1, 3, 0, Relay::All, -1},
        {145, 1, 3, 0, Relay::All, -1},
        {140, 1, 3, 0, Relay::ByDistance, 2},
        {185, 1, 3, 0, Relay::AllExceptSender, -1}, // a drop: its dropper has dropped it already
        {188, 1, 3, 0, Relay::All, -1},             // an alarm: it sounds at its puller's on the host's word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const MessageRow* row = FindMessage(std::uint8_t(c.id));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->send.priority, PacketPriority(c.priority));
        EXPECT_EQ(row->send.reliability, PacketReliability(c.reliability));
        EXPECT_EQ(row->send.channel, c.channel);
        EXPECT_EQ(row->relay, c.relay);
        EXPECT_EQ(row->relayRetuned, c.relayReliability >= 0);
        if (c.relayReliability >= 0) {
            EXPECT_EQ(row->relayReliability, PacketReliability(c.relayReliability));
        }
    }
    // relayMargin is checked only for these two rows, at 50 and 100.
    EXPECT_EQ(FindMessage(50)->relayMargin, 50);
    EXPECT_EQ(FindMessage(140)->relayMargin, 100);
    // The host's autosave goes out at priority 2; the client's request at the default.
    EXPECT_EQ(FindMessage(179)->sendToClients.priority, PacketPriority::Medium);
    EXPECT_EQ(FindMessage(179)->send.priority, PacketPriority::High);
}

TEST(MessageTableTest, AClientTakesOnlyTheListedRecordsWhileNoLevelRuns)
{
    // 25 identifiers, chat (70) among them, which the dispatcher tests rely on while idle.
    const std::set<int> anyTime{70, 98, 99, 129, 130, 131, 133, 147, 148, 149, 150, 151, 154, 155, 156,
                                157, 158, 159, 162, 170, 173, 179, 184, 186, 200};
    for (const MessageRow& row : AllMessages()) {
        if (row.origin == Origin::Layer)
            continue;
        EXPECT_EQ(row.clientAnyTime, anyTime.count(row.remoteId) == 1) << int(row.remoteId);
    }
}

TEST(MessageTableTest, TheIdentifierSitsAtByteFiveBehindATimeStamp)
{
    // Byte 23 marks a stamp, bytes 1 to 4 hold the time 0x12345678 little-endian, and the
    // identifier 51 sits at byte 5.
    std::uint8_t stamped[] = {23, 0x78, 0x56, 0x34, 0x12, 51, 9};
    EXPECT_EQ(RecordId(stamped, sizeof stamped), 51);
    EXPECT_EQ(RecordTime(stamped, sizeof stamped), 0x12345678u);
    // With five bytes there is no byte 5 yet, so the identifier reads as -1, as it does for an
    // empty or null buffer.
    EXPECT_EQ(RecordId(stamped, 5), -1);
    EXPECT_EQ(RecordId(stamped, 0), -1);
    EXPECT_EQ(RecordId(nullptr, 7), -1);
    // Rewriting a stamped record changes only byte 5 and leaves the marker 23 in place.
    ASSERT_TRUE(RewriteRecordId(stamped, sizeof stamped, 50));
    EXPECT_EQ(stamped[5], 50);
    EXPECT_EQ(stamped[0], 23);

    // Without a stamp the first byte is the identifier and the time reads 0. Rewriting fails only
    // on an empty buffer.
    std::uint8_t plain[] = {139, 1, 2};
    EXPECT_EQ(RecordTime(plain, sizeof plain), 0u);
    ASSERT_TRUE(RewriteRecordId(plain, sizeof plain, 190));
    EXPECT_EQ(plain[0], 190);
    EXPECT_FALSE(RewriteRecordId(plain, 0, 1));
}

TEST(MessageTableTest, TransitTimesAreSignedWrapSafeAndClamped)
{
    struct Case {
        std::uint32_t sent, now;
        std::int32_t transit;
    };
    // The transit is now - sent taken as a signed 32-bit number, then clamped into 0 to
    // MaxTransitTime. For example 0x10 - 0xFFFFFFF0 wraps to 32, and 0 - 0x80000000 is the most
    // negative value, so it becomes 0. The last two cases put the upper clamp at 10000.
    const Case cases[] = {
        {1000, 1040, 40},
        {0xFFFFFFF0u, 0x00000010u, 32},  // across the clock's wrap
        {1040, 1000, 0},                 // a stamp a little ahead of this clock
        {0, 0x7FFFFFFFu, MaxTransitTime}, // a stamp from long ago
        {0x80000000u, 0, 0},             // as far ahead as a 32-bit clock can be
        {5, 5 + 10000, 10000},
        {5, 5 + 10001, 10000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransitTime(c.sent, c.now), c.transit) << c.sent << " " << c.now;
}

TEST(MessageTableTest, ARelayKeepsTheSendersParametersUnlessItsRowRetunesThem)
{
    // Standing's row retunes only the relay reliability, to 0 (Unreliable), while priority 1
    // (High) and channel 2 stay as the sender set them. The door row keeps the sender's
    // ReliableOrdered.
    const SendParameters moving = FindMessage(PlayerStanding)->RelayParameters();
    EXPECT_EQ(moving.priority, PacketPriority::High);
    EXPECT_EQ(moving.reliability, PacketReliability::Unreliable);
    EXPECT_EQ(moving.channel, 2);
    const SendParameters typing = FindMessage(Typing)->RelayParameters();
    EXPECT_EQ(typing.reliability, PacketReliability::Reliable);
    EXPECT_EQ(typing.channel, 3);
    const SendParameters door = FindMessage(DoorStateHost)->RelayParameters();
    EXPECT_EQ(door.reliability, PacketReliability::ReliableOrdered);
}

} // namespace messagetabletest
