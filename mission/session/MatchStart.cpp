/*
 * Keeps the start countdown on the network layer's wrapping millisecond clock, where 0 means none:
 * EndAfter computes an end, Set stores it and drops one already past, and Remaining reads it.
 */
#include "mission/session/MatchStart.h"

#include "platform/net/NetClock.h"

std::uint32_t MatchStart::EndAfter(std::uint32_t now, std::uint32_t remaining, std::uint32_t transit)
{
    if (remaining <= transit)
        return 0;
    const std::uint32_t end = now + (remaining - transit);
    // 0 would read as "none": a countdown that ends exactly at the clock's wrap ends a moment later.
    return end == 0 ? 1 : end;
}

std::uint32_t MatchStart::Remaining(std::uint32_t now) const
{
    if (countdownEnd == 0)
        return 0;
    // The difference is read as a signed count, so an end already passed gives 0 rather than a
    // huge remainder.
    const std::int32_t left = platform::net::TimeDifference(countdownEnd, now);
    return left > 0 ? std::uint32_t(left) : 0;
}

bool MatchStart::Set(std::uint32_t end, std::uint32_t now)
{
    countdownEnd = end;
    if (countdownEnd != 0 && Remaining(now) == 0)
        countdownEnd = 0;
    spectatorLock = countdownEnd != 0;
    return spectatorLock;
}

void MatchStart::Reset()
{
    *this = MatchStart{};
}

void MatchStart::ClearLoaded()
{
    for (bool& slot : loaded)
        slot = false;
}
