/*
 * Appends values to a byte vector lowest byte first. Put32 writes two Put16 halves, so 0x12345678
 * becomes 78 56 34 12. PutTag copies exactly four characters as they are.
 */
#pragma once

// Little-endian byte builders for the files tests make by hand.
#include <cstdint>
#include <vector>

inline void Put8(std::vector<std::uint8_t>& out, unsigned v) { out.push_back(std::uint8_t(v)); }
inline void Put16(std::vector<std::uint8_t>& out, unsigned v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
inline void PutTag(std::vector<std::uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(tag[i]));
}
