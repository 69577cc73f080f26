/*
 * Encodes player slots two ways. One slot goes into a bit stream with its index and compressed
 * name, and the whole table goes into a flat byte buffer of fixed-size entries. Both readers
 * decode into a local copy and store it only after every check passes, so a refused record leaves
 * the caller's slots as they were. A slot is free when its id equals UnassignedPlayerId. Its index
 * is then written as -1, which is 0xFFFF in the table.
 */
#include "multiplayer/PlayerSlotRecords.h"

#include "platform/net/StringCompressor.h"

#include <cstring>

namespace slotrecords {

namespace {

bool InUse(const PlayerSlot& slot) { return !(slot.id == UnassignedPlayerId); }

void Put16(std::uint8_t* at, std::uint16_t value)
{
    // Low byte first, as Get16 reads it back: Put16(at, 0x1234) stores 0x34 then 0x12.
    at[0] = std::uint8_t(value);
    at[1] = std::uint8_t(value >> 8);
}

std::uint16_t Get16(const std::uint8_t* at) { return std::uint16_t(at[0] | (at[1] << 8)); }

} // namespace

bool Write(platform::net::BitStream& stream, const PlayerSlot& slot, int index)
{
    // A free slot carries -1 whatever index the caller passes, so a reader can tell it from a slot
    // in use.
    const std::int16_t written = InUse(slot) ? std::int16_t(index) : std::int16_t(-1);
    return stream.Write(slot.id.address) && stream.Write(slot.id.port) && stream.Write(written) &&
           platform::net::StringCompressor::EncodeString(slot.name, kNameBuffer, stream);
}

bool Read(platform::net::BitStream& stream, PlayerSlot& slot, int& index)
{
    PlayerSlot read;
    std::int16_t readIndex = -1;
    if (!stream.Read(read.id.address) || !stream.Read(read.id.port) || !stream.Read(readIndex))
        return false;
    // The index is range-checked before the name is decoded, so a bad index costs no string
    // decoding.
    if (readIndex < -1 || readIndex >= std::int16_t(kTableSlots))
        return false;
    if (!platform::net::StringCompressor::DecodeString(read.name, kNameBuffer, stream))
        return false;
    // The caller's slot and index change only here, after the id, the index and the name have all
    // been read.
    slot = read;
    index = readIndex;
    return true;
}

void WriteTable(const PlayerSlot* slots, std::uint8_t* out)
{
    // Zeroing first leaves every byte between a name's end and the entry's end at 0.
    std::memset(out, 0, kTableBytes);
    for (std::size_t i = 0; i < kTableSlots; ++i) {
        std::uint8_t* at = out + i * kSlotBytes;
        const PlayerSlot& slot = slots[i];
        std::memcpy(at, &slot.id.address, 4); // the address stays in network byte order
        Put16(at + 4, slot.id.port);
        // Each entry starts at i * kSlotBytes, so slot 3 starts at byte 108. A slot in use stores
        // its own place as its index, which ReadTable checks.
        Put16(at + 6, InUse(slot) ? std::uint16_t(i) : std::uint16_t(0xFFFF));
        std::memcpy(at + 8, slot.name, PlayerSlot::NameSize);
        // The last name byte is forced to 0, so even a full, unterminated name goes out
        // terminated.
        at[8 + PlayerSlot::NameSize - 1] = 0;
    }
}

bool ReadTable(const std::uint8_t* data, PlayerSlot* slots)
{
    PlayerSlot read[kTableSlots];
    for (std::size_t i = 0; i < kTableSlots; ++i) {
        const std::uint8_t* at = data + i * kSlotBytes;
        // Read as signed, so 0xFFFF becomes -1, the free mark.
        const std::int16_t index = std::int16_t(Get16(at + 6));
        if (index != -1 && index != std::int16_t(i))
            return false;
        std::memcpy(&read[i].id.address, at, 4);
        read[i].id.port = Get16(at + 4);
        std::memcpy(read[i].name, at + 8, PlayerSlot::NameSize);
        read[i].name[PlayerSlot::NameSize - 1] = 0;
        // A free entry becomes a default slot, so any address or name bytes it carried are
        // dropped.
        if (index == -1)
            read[i] = PlayerSlot();
    }
    // Copied only after every entry has passed, so one bad entry leaves all of the caller's slots
    // unchanged.
    for (std::size_t i = 0; i < kTableSlots; ++i)
        slots[i] = read[i];
    return true;
}

} // namespace slotrecords
