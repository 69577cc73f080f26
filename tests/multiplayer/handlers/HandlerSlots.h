#pragma once

// The player slots the handler tests play: the host's own client and two remote players.

#include <cstdint>

namespace handlertest {

inline constexpr std::uint16_t kOwnSlot = 0;    // the host's own client
inline constexpr std::uint16_t kPlayerSlot = 1; // a remote player (on the demo mission, the leader of the demo squad)
inline constexpr std::uint16_t kOtherSlot = 2;  // another remote player

} // namespace handlertest
