/*
 * Tests PlayerSlot, which holds a player's address, port, index and name, and PlayerSlots, a table
 * of such slots. A slot is written to a bit stream as a 32-bit address, a 16-bit port, a 16-bit
 * index and a compressed name, and those bytes must also decode as the body of a ban notice.
 * Reading refuses out-of-range indexes, truncated streams and overlong names without moving the
 * read offset or changing the slot. The table is a fixed layout of 32 entries of 36 bytes that
 * must read back to the same bytes. A malformed table is refused with a reason and leaves the
 * existing table as it was.
 */
#include "ByteBuilder.h"

#include "multiplayer/PlayerSlot.h"
#include "protocol/SessionRecords.h"
#include "platform/net/StringCompressor.h"

#include <gtest/gtest.h>

#include <cstring>

using platform::net::BitStream;

namespace {

// Builds a fully assigned slot with index 5 and the name "Medic", a known non-default state that
// shows whether Reset or a refused read changed anything.
PlayerSlot Medic()
{
    PlayerSlot slot;
    slot.id = {0x0100007F, 60002};
    slot.index = 5;
    std::strcpy(slot.name, "Medic");
    return slot;
}

} // namespace

TEST(PlayerSlotTest, AResetSlotIsUnassignedWithoutIndexOrName)
{
    PlayerSlot slot = Medic();
    // Reset must clear the whole NameSize name buffer, not only its first byte; a
    // default-constructed slot is then checked to start in the same unassigned state.
    slot.Reset();
    EXPECT_EQ(slot.id, platform::net::kUnassignedPlayerId);
    EXPECT_EQ(slot.index, -1);
    EXPECT_EQ(std::string(slot.name, PlayerSlot::NameSize), std::string(PlayerSlot::NameSize, '\0'));
    EXPECT_FALSE(slot.InUse());
    PlayerSlot made;
    EXPECT_EQ(made.id, platform::net::kUnassignedPlayerId);
    EXPECT_EQ(made.index, -1);
    EXPECT_EQ(made.name[0], '\0');
}

TEST(PlayerSlotTest, WrittenAsAddressPortIndexAndCompressedName)
{
    BitStream stream;
    ASSERT_TRUE(Medic().Write(stream));
    BitStream expected;
    const std::vector<std::uint8_t> fixed = ByteBuilder().U32(0x0100007F).U16(60002).U16(5).bytes;
    expected.WriteBytes(fixed.data(), fixed.size());
    // The expected stream is built by hand from the fixed fields and then the compressed name, so
    // bit counts and bytes must match exactly, limit included.
    platform::net::StringCompressor::EncodeString("Medic", 25, expected);
    ASSERT_EQ(stream.GetNumberOfBitsUsed(), expected.GetNumberOfBitsUsed());
    EXPECT_EQ(std::memcmp(stream.GetData(), expected.GetData(), stream.GetNumberOfBytesUsed()), 0);

    // The ban notices 148 and 149 carry a slot written so.
    protocol::PlayerBannedRecord notice;
    std::string reason;
    // Putting the identifier 148 in front turns the slot's bytes into a whole ban notice, so the
    // slot writer and the record decoder must agree field for field.
    std::vector<std::uint8_t> record{148};
    record.insert(record.end(), stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    ASSERT_TRUE(protocol::Decode(record.data(), record.size(), notice, reason)) << reason;
    EXPECT_EQ(notice.name.value, "Medic");
    EXPECT_EQ(notice.index, 5);
}

TEST(PlayerSlotTest, ASlotReadBackKeepsANameOf24Characters)
{
    PlayerSlot written = Medic();
    // 24 characters plus the terminator at index 24 is the longest name that reads back whole; a
    // 25-character name is among the refused cases below.
    std::memset(written.name, 'n', 24);
    written.name[24] = '\0';
    BitStream stream;
    ASSERT_TRUE(written.Write(stream));
    PlayerSlot read;
    ASSERT_TRUE(read.Read(stream));
    EXPECT_EQ(read.id, written.id);
    EXPECT_EQ(read.index, 5);
    EXPECT_EQ(std::string(read.name), std::string(24, 'n'));
}

TEST(PlayerSlotTest, AHostileSlotIsRefusedAndChangesNothing)
{
    struct Case {
        const char* what;
        std::int16_t index;
        std::string name;
        std::size_t cutBits; // bits taken off the end
    };
    const Case cases[] = {
        {"index 32", 32, "Ann", 0},
        {"index -2", -2, "Ann", 0},
        {"cut inside the name", 3, "Annabel", 5},
        {"cut inside the port", 3, "", 60},
        {"a name of 25 characters", 3, std::string(25, 'x'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BitStream written;
        written.Write(std::uint32_t(1));
        written.Write(std::uint16_t(2));
        written.Write(c.index);
        // A limit of 26 lets the encoder accept the 25-character name, so that case is refused by
        // the slot reader's own limit.
        platform::net::StringCompressor::EncodeString(c.name, 26, written);
        // Rebuilds the stream from only the remaining bits, so the reader meets a real end of data
        // rather than leftover bits in the last byte.
        BitStream stream = BitStream::FromBits(written.GetData(), written.GetNumberOfBitsUsed() - c.cutBits);
        PlayerSlot slot = Medic();
        EXPECT_FALSE(slot.Read(stream));
        // A refused read must leave the stream's read offset at 0 as well as leave the slot
        // unchanged.
        EXPECT_EQ(stream.GetReadOffset(), 0u);
        EXPECT_STREQ(slot.name, "Medic");
        EXPECT_EQ(slot.index, 5);
    }
}

TEST(PlayerSlotTest, TheTableOf32SlotsIs1152BytesAndReadsBack)
{
    PlayerSlots slots;
    *slots.Get(0) = Medic();
    slots.Get(31)->id = {0x0A000005, 1};
    slots.Get(31)->index = 31;
    std::memset(slots.Get(31)->name, 'z', 24);
    const std::vector<std::uint8_t> table = slots.WriteTable();
    // 32 slots of 36 bytes each give 1152.
    ASSERT_EQ(table.size(), 1152u);
    std::vector<std::uint8_t> first = ByteBuilder().U32(0x0100007F).U16(60002).U16(5).bytes;
    first.insert(first.end(), {'M', 'e', 'd', 'i', 'c'});
    // After the 8 bytes of address, port and index, the name is zero-padded to the end of the
    // 36-byte entry.
    first.resize(36, 0);
    EXPECT_EQ(Hex(std::vector<std::uint8_t>(table.begin(), table.begin() + 36)), Hex(first));
    // A free slot: the unassigned address and port, index -1.
    EXPECT_EQ(Hex(std::vector<std::uint8_t>(table.begin() + 36, table.begin() + 44)),
              Hex(ByteBuilder().U32(0xFFFFFFFF).U16(0xFFFF).U16(0xFFFF).bytes));

    PlayerSlots read;
    std::string error;
    ASSERT_TRUE(read.ReadTable(table.data(), table.size(), error)) << error;
    EXPECT_EQ(read.WriteTable(), table);
    EXPECT_STREQ(read.Name(0), "Medic");
    EXPECT_EQ(std::string(read.Name(31)), std::string(24, 'z'));
    // Name returns nullptr for a free slot rather than an empty string.
    EXPECT_EQ(read.Name(1), nullptr);
    EXPECT_TRUE(read.InUse(31));
    EXPECT_FALSE(read.InUse(30));
}

TEST(PlayerSlotTest, AHostileTableIsRefusedAndChangesNothing)
{
    PlayerSlots slots;
    *slots.Get(2) = Medic();
    const std::vector<std::uint8_t> good = slots.WriteTable();
    struct Case {
        const char* what;
        std::size_t at;      // first byte to spoil
        std::size_t count;   // bytes spoilt
        std::uint8_t value;
        int lengthChange;
        const char* reason;
    };
    // Slot 2 starts at offset 72, so its index sits at 78 and its name at 80. Setting both index
    // bytes to 40 gives 0x2828, which is 10280. Spoiling 30 bytes from 78 covers the index and the
    // rest of the entry.
    const Case cases[] = {
        {"one byte short", 0, 0, 0, -1, "1151 bytes"},
        {"one byte long", 0, 0, 0, 1, "1153 bytes"},
        {"an index of 32", 2 * 36 + 6, 1, 32, 0, "player slot 32"},
        {"a name filling its field", 2 * 36 + 8, 25, 'x', 0, "unterminated text of 25 bytes at offset 80"},
        // The first fault is the reason; the name behind it, with no terminator, is never read.
        {"an index of 40 before a name filling its field and its padding", 2 * 36 + 6, 30, 40, 0,
         "player slot 10280 at offset 78"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> table = good;
        // lengthChange trims or adds one byte; fill_n with a count of 0 leaves the bytes alone in
        // the length cases.
        table.resize(std::size_t(int(table.size()) + c.lengthChange));
        std::fill_n(table.begin() + std::ptrdiff_t(c.at), c.count, c.value);
        PlayerSlots read;
        *read.Get(7) = Medic();
        std::string error;
        EXPECT_FALSE(read.ReadTable(table.data(), table.size(), error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_STREQ(read.Name(7), "Medic");
        EXPECT_FALSE(read.InUse(2));
    }
}
