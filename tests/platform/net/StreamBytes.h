#pragma once

// The bytes a stream holds, to compare with what a test expects or to hand to a raw peer.

#include "platform/net/BitStream.h"

#include <cstdint>
#include <vector>

namespace streambytes {

inline std::vector<std::uint8_t> Content(const platform::net::BitStream& s)
{
    return std::vector<std::uint8_t>(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
}

} // namespace streambytes
