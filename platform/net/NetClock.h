#pragma once

#include <cstdint>

namespace platform::net {

// The layer's millisecond clock: monotonic, starting above 0, wrapping after 49 days.
std::uint32_t GetTime();

// Wrap-safe order of two clock values less than 24 days apart.
inline bool TimeBefore(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) < 0; }
inline std::int32_t TimeDifference(std::uint32_t later, std::uint32_t earlier)
{
    return static_cast<std::int32_t>(later - earlier);
}

// The longest transit time that handlers carry a record's state forward by.
inline constexpr std::int32_t kMaxTransitMs = 1000;

// The transit time of a time-stamped record: now minus its stamp (the layer has converted the stamp
// into this machine's clock), signed and wrap-safe, then clamped to 0..limitMs, so that a stamp
// from the future (clocks drift) counts as no delay and a stale or forged one as the limit.
inline std::int32_t TransitTime(std::uint32_t now, std::uint32_t stamp, std::int32_t limitMs = kMaxTransitMs)
{
    const std::int32_t transit = TimeDifference(now, stamp);
    return transit < 0 ? 0 : transit > limitMs ? limitMs : transit;
}

} // namespace platform::net
