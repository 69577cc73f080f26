#include "platform/net/Crc32.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BEXAL_CRC32_FOLDING 1
#endif

namespace platform::net {

namespace {

constexpr std::uint32_t kReflectedPolynomial = 0xEDB88320u;

// Table k gives the register's change from a byte followed by k zero bytes, so that eight bytes
// are taken in one step of independent look-ups ("slicing by 8").
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables MakeCrcTables()
{
    CrcTables tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? kReflectedPolynomial ^ (c >> 1) : c >> 1;
        tables[0][n] = c;
    }
    for (std::size_t k = 1; k < tables.size(); ++k)
        for (std::uint32_t n = 0; n < 256; ++n)
            tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFF];
    return tables;
}

constexpr CrcTables kCrcTables = MakeCrcTables();

std::uint32_t LittleEndian32(const std::uint8_t* at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// The running register (the sum before its final inversion) over bytes, a byte at a time.
std::uint32_t RegisterBytewise(std::uint32_t state, const std::uint8_t* at, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        state = kCrcTables[0][(state ^ at[i]) & 0xFF] ^ (state >> 8);
    return state;
}

// The same, eight bytes a step.
std::uint32_t RegisterSliced(std::uint32_t state, const std::uint8_t* at, std::size_t size)
{
    const CrcTables& t = kCrcTables;
    for (; size >= 8; at += 8, size -= 8) {
        const std::uint32_t one = LittleEndian32(at) ^ state;
        const std::uint32_t two = LittleEndian32(at + 4);
        state = t[7][one & 0xFF] ^ t[6][(one >> 8) & 0xFF] ^ t[5][(one >> 16) & 0xFF] ^ t[4][one >> 24] ^
                t[3][two & 0xFF] ^ t[2][(two >> 8) & 0xFF] ^ t[1][(two >> 16) & 0xFF] ^ t[0][two >> 24];
    }
    return RegisterBytewise(state, at, size);
}

#ifdef BEXAL_CRC32_FOLDING

#define BEXAL_FOLDING_TARGET __attribute__((target("pclmul,sse4.1")))

BEXAL_FOLDING_TARGET inline __m128i LoadLane(const std::uint8_t* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// A lane carried forward by the distance whose two constants k holds, added to the bytes there.
BEXAL_FOLDING_TARGET inline __m128i FoldLane(__m128i lane, __m128i k, __m128i next)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x00), _mm_clmulepi64_si128(lane, k, 0x11)), next);
}

// Folding with carry-less multiplication: 128-bit lanes are multiplied forward by x^(512+-32) (four
// lanes, 64 bytes a step) or x^(128+-32) (one lane) modulo the polynomial and added to the bytes
// there; the last lane is reduced to 64 bits and to 32 by Barrett reduction. The constants are
// those powers of x modulo the polynomial, bit-reflected as the reflected sum wants them. Takes the
// register and a multiple of 16 bytes, at least 16.
BEXAL_FOLDING_TARGET std::uint32_t RegisterFolded(std::uint32_t state, const std::uint8_t* at, std::size_t size)
{
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);

    __m128i x1 = _mm_xor_si128(LoadLane(at), _mm_cvtsi32_si128(static_cast<int>(state)));
    if (size >= 64) {
        __m128i x2 = LoadLane(at + 16);
        __m128i x3 = LoadLane(at + 32);
        __m128i x4 = LoadLane(at + 48);
        at += 64;
        size -= 64;
        for (; size >= 64; at += 64, size -= 64) {
            x1 = FoldLane(x1, k1k2, LoadLane(at));
            x2 = FoldLane(x2, k1k2, LoadLane(at + 16));
            x3 = FoldLane(x3, k1k2, LoadLane(at + 32));
            x4 = FoldLane(x4, k1k2, LoadLane(at + 48));
        }
        x1 = FoldLane(x1, k3k4, x2);
        x1 = FoldLane(x1, k3k4, x3);
        x1 = FoldLane(x1, k3k4, x4);
    } else {
        at += 16;
        size -= 16;
    }
    for (; size >= 16; at += 16, size -= 16)
        x1 = FoldLane(x1, k3k4, LoadLane(at));
    // 128 bits to 64.
    __m128i carry = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), carry);
    carry = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, low32);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k5, 0x00), carry);
    // Barrett reduction to 32 bits.
    carry = _mm_and_si128(x1, low32);
    carry = _mm_clmulepi64_si128(carry, poly, 0x10);
    carry = _mm_and_si128(carry, low32);
    carry = _mm_clmulepi64_si128(carry, poly, 0x00);
    x1 = _mm_xor_si128(x1, carry);
    return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

bool CanFoldCrc() { return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1"); }

#endif

} // namespace

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size)
{
    const auto* at = static_cast<const std::uint8_t*>(data);
    std::uint32_t state = ~crc;
#ifdef BEXAL_CRC32_FOLDING
    if (size >= 16 && CanFoldCrc()) {
        const std::size_t folded = size & ~std::size_t{15};
        state = RegisterFolded(state, at, folded);
        at += folded;
        size -= folded;
    }
#endif
    return ~RegisterSliced(state, at, size);
}

std::uint32_t Crc32Bytewise(std::uint32_t crc, const void* data, std::size_t size)
{
    return ~RegisterBytewise(~crc, static_cast<const std::uint8_t*>(data), size);
}

} // namespace platform::net

#undef BEXAL_FOLDING_TARGET
#undef BEXAL_CRC32_FOLDING
