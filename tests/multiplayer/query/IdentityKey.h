#pragma once

#include <cstdint>
#include <string>

namespace querytest {

// A 256-byte key under which the scramble's key schedule leaves its state as 0 to 255, so that
// its output can be worked out by hand: with S[i] = i, the index j becomes i at step i when
// key[i] = -(i - 1), and key[0] = 0.
inline std::string IdentityKey()
{
    std::string key(256, '\0');
    for (int i = 1; i < 256; ++i)
        key[std::size_t(i)] = char(std::uint8_t(1 - i));
    return key;
}

} // namespace querytest
