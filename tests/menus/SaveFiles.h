#pragma once

// Saved-game files made by hand for the load screens: only the header they list from.

#include <cstdint>
#include <vector>

// The version byte, the time little-endian, then extra zero bytes.
inline std::vector<std::uint8_t> SaveHeaderBytes(int version, std::int64_t time, std::size_t extra = 16)
{
    std::vector<std::uint8_t> bytes{std::uint8_t(version)};
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(std::uint8_t(std::uint64_t(time) >> shift));
    bytes.resize(bytes.size() + extra, 0);
    return bytes;
}
