#pragma once

#include "engine/core/q3DError.h"
#include "engine/serial/SaveStream.h"

#include <cstdint>

// A flag of the campaign's saved blocks is one byte, 0 or 1; any other value is a damaged save,
// refused by name rather than read as true.
inline bool ReadByteFlag(SaveStream& stream, const char* what)
{
    const std::uint8_t value = stream.ReadUInt8();
    if (value > 1)
        throw q3DError("Saved game: the %s is %u, not 0 or 1", what, unsigned(value));
    return value != 0;
}
