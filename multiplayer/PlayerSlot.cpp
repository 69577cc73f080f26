/*
 * Implements the player-slot records: a single slot's bitstream form, and the 32-slot table the
 * host sends whole as fixed 36-byte entries. Both readers check everything in a temporary before
 * touching the stored slot or table, and they pass names through CleanPlayerNameInto. Freeing a
 * slot copies its name into leaverNames, so that leave and kick notices can still name the player.
 * connectNoticeHeld defers an arrival notice until the slot has a name. UniqueName derives
 * numbered variants of a name that another slot already uses.
 */
#include "multiplayer/PlayerSlot.h"

#include "engine/core/PlayerName.h"
#include "protocol/Fields.h"
#include "platform/net/StringCompressor.h"

#include <cstring>

using platform::net::BitStream;
using platform::net::StringCompressor;

void PlayerSlot::Reset()
{
    id = platform::net::kUnassignedPlayerId;
    index = -1;
    std::memset(name, 0, sizeof name);
}

bool PlayerSlot::Write(BitStream& stream) const
{
    return stream.Write(id.binaryAddress) && stream.Write(id.port) && stream.Write(index) &&
           StringCompressor::EncodeString(name, NameSize, stream);
}

bool PlayerSlot::Read(BitStream& stream)
{
    // Everything is read into a temporary, and the stream is rewound on failure, so a refused slot
    // leaves both this slot and the read position as they were.
    const std::size_t start = stream.GetReadOffset();
    PlayerSlot read;
    if (!stream.Read(read.id.binaryAddress) || !stream.Read(read.id.port) || !stream.Read(read.index) ||
        read.index < -1 || read.index >= protocol::PlayerSlots ||
        !StringCompressor::DecodeString(read.name, NameSize, stream)) {
        stream.SetReadOffset(start);
        return false;
    }
    // Cleaning happens only after every check has passed, and in place in the temporary.
    CleanPlayerNameInto(read.name, read.name);
    *this = read;
    return true;
}

bool PlayerSlots::ClearByAddress(const platform::net::PlayerId& id)
{
    // The unassigned id would match every free slot, so it is refused up front.
    if (id == platform::net::kUnassignedPlayerId)
        return false;
    // Only the first slot that holds the address and port is freed.
    for (PlayerSlot& slot : slots) {
        if (slot.id == id) {
            Forget(slot);
            return true;
        }
    }
    return false;
}

void PlayerSlots::ClearAll()
{
    for (PlayerSlot& slot : slots)
        slot.Reset();
    // Unlike Clear, this also drops every kept leaver name and every held notice.
    connectNoticeHeld.fill(false);
    leaverNames = {};
}

void PlayerSlots::Forget(PlayerSlot& slot)
{
    if (slot.InUse() && slot.name[0]) {
        // The pointer difference is the slot's index, so leaverNames lines up with slots; the last
        // byte is forced to zero so the kept name stays terminated.
        auto& kept = leaverNames[std::size_t(&slot - slots.data())];
        std::memcpy(kept.data(), slot.name, kept.size());
        kept.back() = '\0';
    }
    // A slot that is free or unnamed leaves the previously kept name untouched.
    slot.Reset();
}

const char* PlayerSlots::LeaverName(int slot) const
{
    if (const char* name = Name(slot))
        return name;
    // Name already answered for an occupied, named slot; an empty kept name means the slot never
    // had a named player.
    if (slot < 0 || slot >= Count || !leaverNames[std::size_t(slot)][0])
        return nullptr;
    return leaverNames[std::size_t(slot)].data();
}

std::string PlayerSlots::UniqueName(const char* wanted, int slot) const
{
    // The asking slot is skipped, so a player who keeps his own name is not renamed.
    const auto taken = [this, slot](const std::string& name) {
        for (int other = 0; other < Count; ++other)
            if (other != slot && InUse(other) && name == slots[std::size_t(other)].name)
                return true;
        return false;
    };
    const std::string name = wanted ? wanted : "";
    if (!taken(name))
        return name;
    // 32 slots: one of the first 32 numbers is free.
    for (int number = 2;; ++number) {
        const std::string suffix = "(" + std::to_string(number) + ")";
        // Example: a 24-character name with "(2)" keeps 25 - 1 - 3 = 21 characters plus the
        // suffix, 24 in all; a shorter name is kept whole, since substr stops at its end.
        const std::string candidate = name.substr(0, PlayerSlot::NameSize - 1 - suffix.size()) + suffix;
        if (!taken(candidate))
            return candidate;
    }
}

const char* PlayerSlots::Name(int slot) const
{
    const PlayerSlot* entry = Get(slot);
    return entry && entry->InUse() && entry->name[0] ? entry->name : nullptr;
}

bool PlayerSlots::InUse(int slot) const
{
    const PlayerSlot* entry = Get(slot);
    return entry && entry->InUse();
}

void PlayerSlots::Clear(int slot)
{
    if (PlayerSlot* entry = Get(slot)) {
        Forget(*entry);
        connectNoticeHeld[std::size_t(slot)] = false;
    }
}

namespace {

// One slot's entry of the table, in the protocol's field vocabulary.
struct TableEntry {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    std::int16_t index = -1;
    char name[PlayerSlot::NameSize] = {};
    // 36 - 8 - 25 = 3 bytes, where 8 is the address (4), the port (2) and the index (2).
    std::array<std::uint8_t, PlayerSlot::TableEntryBytes - 8 - PlayerSlot::NameSize> padding{};

    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        // One field list drives both the writer and the reader, so the entry's layout is defined
        // in a single place.
        f(r.address), f(r.port), f.SlotOrNone(r.index), f.Terminated(r.name), f(r.padding);
    }
};

} // namespace

std::vector<std::uint8_t> PlayerSlots::WriteTable() const
{
    // Sized for TableBytes, 32 × 36 = 1152 bytes.
    BitStream out(TableBytes);
    protocol::FieldWriter writer(out);
    for (const PlayerSlot& slot : slots) {
        TableEntry entry;
        entry.address = slot.id.binaryAddress;
        entry.port = slot.id.port;
        entry.index = slot.index;
        std::memcpy(entry.name, slot.name, sizeof entry.name);
        // A slot's name may fill all 25 bytes, so the copy is terminated here.
        entry.name[PlayerSlot::NameSize - 1] = '\0';
        TableEntry::Fields(entry, writer);
    }
    return std::vector<std::uint8_t>(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
}

bool PlayerSlots::ReadTable(const std::uint8_t* data, std::size_t length, std::string& error)
{
    // Only the exact length, 1152 bytes, is accepted; for a null pointer the message reports 0
    // bytes.
    if (!data || length != TableBytes) {
        error = "a player-slot table of " + std::to_string(data ? length : 0) + " bytes, not " +
                std::to_string(TableBytes);
        return false;
    }
    protocol::FieldReader reader(data, length);
    std::array<TableEntry, Count> entries;
    for (TableEntry& entry : entries)
        TableEntry::Fields(entry, reader);
    // Nothing of a refused table is used: a field after the one that failed was never checked.
    if (reader.Failed()) {
        error = "a player-slot table with " + reader.Failure();
        return false;
    }
    // The table is replaced only after every entry has passed; the held notices and kept leaver
    // names are not touched.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        PlayerSlot& slot = slots[i];
        slot.id = {entries[i].address, entries[i].port};
        slot.index = entries[i].index;
        CleanPlayerNameInto(slot.name, entries[i].name);
    }
    return true;
}

void PlayerSlots::HoldConnectNotice(int slot)
{
    if (slot >= 0 && slot < Count)
        connectNoticeHeld[std::size_t(slot)] = true;
}

bool PlayerSlots::TakeConnectNotice(int slot)
{
    // A slot without a name keeps its notice held, so a later call takes it once the name has
    // arrived.
    if (slot < 0 || slot >= Count || !connectNoticeHeld[std::size_t(slot)] || !slots[std::size_t(slot)].name[0])
        return false;
    connectNoticeHeld[std::size_t(slot)] = false;
    return true;
}
