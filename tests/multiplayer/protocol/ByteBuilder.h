/*
 * Builds the expected bytes of a record in tests by appending little-endian fields to the public
 * vector through chained calls, independent of the encoders under test. Hex renders any byte
 * vector as text, so a failed comparison shows the differing byte.
 */
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

// Expected records spelt out field by field, little-endian, independent of the code under test.
class ByteBuilder {
public:
    ByteBuilder& U8(unsigned value)
    {
        bytes.push_back(std::uint8_t(value));
        return *this;
    }
    // The low byte goes first, so 0x1234 becomes 34 12; U32 and F64 are built the same way from
    // their low and high halves.
    ByteBuilder& U16(unsigned value) { return U8(value & 0xFF).U8(value >> 8 & 0xFF); }
    ByteBuilder& U32(std::uint32_t value) { return U16(value & 0xFFFF).U16(value >> 16); }
    ByteBuilder& F32(float value) { return U32(std::bit_cast<std::uint32_t>(value)); }
    ByteBuilder& F64(double value)
    {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        return U32(std::uint32_t(bits)).U32(std::uint32_t(bits >> 32));
    }
    ByteBuilder& Zeros(std::size_t count)
    {
        bytes.insert(bytes.end(), count, 0);
        return *this;
    }
    // A time-stamped header: 23, the time, the identifier.
    ByteBuilder& Stamp(std::uint32_t time, unsigned id) { return U8(23).U32(time).U8(id); }

    std::vector<std::uint8_t> bytes;
};

// Each byte becomes two lowercase digits and a space, so {0x0a, 0xff} gives "0a ff ".
inline std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
        text += ' ';
    }
    return text;
}
