#pragma once

// A saved block built from its parts, in order.

#include <cstdint>
#include <initializer_list>
#include <vector>

inline std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
