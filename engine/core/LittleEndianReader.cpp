/*
 * Holds the reader's out-of-line reads. Each goes through Take, and Fail keeps only the first
 * reason, so Failure() points at where decoding first went wrong. Composite reads yield zeros once
 * the reader has failed.
 */
#include "engine/core/LittleEndianReader.h"

#include <bit>
#include <cmath>
#include <cstring>

// A null data pointer is taken as an empty block, so every read fails instead of touching memory.
LittleEndianReader::LittleEndianReader(const void* data, std::size_t size)
    : data(static_cast<const std::uint8_t*>(data)), size(data ? size : 0)
{
}

void LittleEndianReader::Fail(std::string why)
{
    if (failed)
        return;
    failed = true;
    failure = std::move(why);
}

const std::uint8_t* LittleEndianReader::TakeFailing(std::size_t length)
{
    if (!failed)
        Fail("ends early: " + std::to_string(length) + " bytes wanted at offset " + std::to_string(offset) + " of " +
             std::to_string(size));
    return nullptr;
}

void LittleEndianReader::FailNotFinite(std::size_t at)
{
    Fail("a number that is not finite at offset " + std::to_string(at));
}

Vector3 LittleEndianReader::FiniteVector3()
{
    const float x = FiniteF32(), y = FiniteF32(), z = FiniteF32();
    return failed ? Vector3(0.0f, 0.0f, 0.0f) : Vector3(x, y, z);
}

std::int32_t LittleEndianReader::Count(std::size_t itemSize)
{
    const std::size_t at = offset;
    const std::int32_t count = I32();
    if (failed)
        return 0;
    // Dividing the bytes left instead of multiplying keeps a large count from overflowing; with 10
    // bytes left and itemSize 4, a count of at most 2 passes.
    if (count < 0 || (itemSize > 0 && std::uint64_t(count) > (size - offset) / itemSize)) {
        Fail("a count of " + std::to_string(count) + " at offset " + std::to_string(at) + " does not fit in the " +
             std::to_string(size - offset) + " bytes left");
        return 0;
    }
    return count;
}

void LittleEndianReader::Bytes(void* destination, std::size_t length)
{
    if (length == 0)
        return;
    const std::uint8_t* at = Take(length);
    if (at)
        std::memcpy(destination, at, length);
    else
        std::memset(destination, 0, length);
}

void LittleEndianReader::Text(char* text, std::size_t width)
{
    if (width == 0)
        return;
    Bytes(text, width);
    // The last byte is forced to a terminator, so a field of width 8 holds at most 7 characters.
    text[width - 1] = '\0';
}

void LittleEndianReader::Skip(std::size_t length)
{
    Take(length);
}
