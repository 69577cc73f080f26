/*
 * Implements the map-cycle rules as plain functions of wrapping millisecond times and counts; a
 * change time of 0 means none is set.
 */
#include "mission/session/MapCycle.h"

#include "platform/net/NetClock.h"

namespace mapcycle {

std::uint32_t ScheduleChange(std::uint32_t current, std::uint32_t now)
{
    // An intermission already runs, so a time 1 ms behind now is due at the next IsDue. When now
    // is 1 that would be 0, so it steps back to now-2.
    if (current != 0)
        return now - 1 != 0 ? now - 1 : now - 2;
    const std::uint32_t end = now + IntermissionMs;
    return end != 0 ? end : 1;
}

bool IsDue(std::uint32_t changeTime, std::uint32_t now)
{
    return changeTime != 0 && platform::net::TimeDifference(now, changeTime) > 0;
}

bool HasMajority(int used, int ready) { return used == 0 || ready > used / 2; }

int NextIndex(int index, int count)
{
    if (count <= 0 || index < 0 || index + 1 >= count)
        return 0;
    return index + 1;
}

} // namespace mapcycle
