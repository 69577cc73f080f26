#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::net {

// The CRC-32 of zlib and ENet (the reflected polynomial 0x04C11DB7), continued from crc as zlib's
// crc32 continues it (0 to start). The layer sums every datagram with it; where the processor
// multiplies without carries (PCLMULQDQ) it folds 64 bytes a step.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

// The same sum, always a byte at a time from the table: what the fast path must agree with.
std::uint32_t Crc32Bytewise(std::uint32_t crc, const void* data, std::size_t size);

} // namespace platform::net
