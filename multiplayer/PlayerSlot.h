#pragma once

#include "app/framework/PlayerSlotTable.h"
#include "platform/net/BitStream.h"
#include "platform/net/NetTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One player of a multiplayer game: who holds the slot (address and port as the network knows
// them), the network's player index and the player's name.
struct PlayerSlot {
    static constexpr std::size_t NameSize = 25; // at most 24 characters
    // A slot's size in the slot table the host sends whole ("SNP").
    static constexpr std::size_t TableEntryBytes = 36;

    platform::net::PlayerId id;
    std::int16_t index = -1; // -1: none
    char name[NameSize] = {};

    PlayerSlot() { Reset(); }
    // Unassigned, index -1, no name.
    void Reset();
    bool InUse() const { return !(id == platform::net::kUnassignedPlayerId); }

    // Address (32 bits), port (16), index (16), then the name through the string compressor.
    bool Write(platform::net::BitStream& stream) const;
    // The same fields in the same order. False, with the slot untouched and the stream where it
    // was, for a slot cut short, an index outside -1 to 31 or a name longer than 24 characters.
    bool Read(platform::net::BitStream& stream);
};

// The 32 slots, indexed by the network's player index. The Application answers for them once
// they are installed in it.
class PlayerSlots final : public PlayerSlotTable {
public:
    static constexpr int Count = 32;
    static constexpr std::size_t TableBytes = Count * PlayerSlot::TableEntryBytes;

    // Null outside 0 to 31.
    PlayerSlot* Get(int slot) { return slot >= 0 && slot < Count ? &slots[std::size_t(slot)] : nullptr; }
    const PlayerSlot* Get(int slot) const { return slot >= 0 && slot < Count ? &slots[std::size_t(slot)] : nullptr; }
    // Frees the slot that holds this address and port; false when none does.
    bool ClearByAddress(const platform::net::PlayerId& id) override;
    void ClearAll();

    const char* Name(int slot) const override;
    bool InUse(int slot) const override;
    void Clear(int slot) override;
    // The name of the player who holds the slot or, once it is freed, of the last one who held
    // it: the notices of his leaving or kick come after the host has freed his slot. Null when
    // the slot never had a named player.
    const char* LeaverName(int slot) const;

    // The name as the slot may take it while no two players share a name: the name itself when
    // no other slot in use carries it, else the name with the first free "(2)", "(3)"... after
    // it, the name cut short so that the whole still fits.
    std::string UniqueName(const char* wanted, int slot) const;

    // The whole table as the host sends it: per slot the address, port and index little-endian,
    // the 25-byte name and three zero bytes.
    std::vector<std::uint8_t> WriteTable() const;

    // A player's arrival is told with his name, which comes after the connection: held until
    // the slot has one. Taken once: whether it was held and the slot now has a name.
    void HoldConnectNotice(int slot);
    bool TakeConnectNotice(int slot);
    // Replaces the table. False, with the table untouched, for another length, a name not
    // terminated within its field or an index outside -1 to 31.
    bool ReadTable(const std::uint8_t* data, std::size_t length, std::string& error);

private:
    // Keeps the name of a freed slot's player for LeaverName.
    void Forget(PlayerSlot& slot);

    std::array<PlayerSlot, Count> slots;
    std::array<bool, Count> connectNoticeHeld{};
    std::array<std::array<char, PlayerSlot::NameSize>, Count> leaverNames{};
};
