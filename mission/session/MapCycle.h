#pragma once

#include <cstdint>

// The rules of a network game's end of map: the intermission that follows it, the players' vote
// to end it early and the playlist's next entry.
namespace mapcycle {

// The intermission lasts this long unless the players are ready before.
constexpr std::uint32_t IntermissionMs = 30000;

// The map-change time after an end of map at `now`: the intermission's end when none is set
// (never 0, which means none), else one that is due at once.
std::uint32_t ScheduleChange(std::uint32_t current, std::uint32_t now);
// The clock has passed the map-change time (0: none is set).
bool IsDue(std::uint32_t changeTime, std::uint32_t now);
// More than half of the slots in use are ready; true as well when none is in use.
bool HasMajority(int used, int ready);
// The playlist entry after `index` in a list of `count`, back to 0 at its end (0 for an empty one
// or an index outside it).
int NextIndex(int index, int count);

} // namespace mapcycle
