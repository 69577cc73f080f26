#pragma once

#include <cstddef>
#include <cstdint>

#include "app/framework/PlayerSlot.h"
#include "platform/net/BitStream.h"

// The player slots on the wire: one slot through a bit stream (the "IP" procedure) and the whole
// table of 32 slots of 36 bytes each (the "SNP" procedure).
namespace slotrecords {

inline constexpr std::size_t kSlotBytes = 36;
inline constexpr std::size_t kTableSlots = 32;
inline constexpr std::size_t kTableBytes = kSlotBytes * kTableSlots;
// The name travels with at most 24 characters and its terminator.
inline constexpr std::size_t kNameBuffer = PlayerSlot::NameSize;

// Address (32 bits), port (16), index (16, -1 for a free slot), then the name.
bool Write(platform::net::BitStream& stream, const PlayerSlot& slot, int index);
// False, and the slot untouched, for a short record, an unterminated name or an index outside
// -1 to 31.
bool Read(platform::net::BitStream& stream, PlayerSlot& slot, int& index);

void WriteTable(const PlayerSlot* slots, std::uint8_t* out);
// False, and the slots untouched, when an entry's index is not its own place or -1.
bool ReadTable(const std::uint8_t* data, PlayerSlot* slots);

} // namespace slotrecords
