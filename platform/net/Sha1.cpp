/*
 * Computes SHA-1 a piece at a time. Update copies input into a 64-byte buffer and hands each full
 * buffer to Block, which folds it into the five-word state. Final appends the padding and the bit
 * length through Update, so the last Block runs from there, and then reads the state out
 * big-endian. Of does all of this for one buffer, and Hex prints a digest as lowercase hex text.
 */
#include "platform/net/Sha1.h"

#include <algorithm>
#include <cstring>

namespace platform::net {

namespace {

// Only valid for bits 1 to 31; the callers use 1, 5 and 30.
std::uint32_t Rotate(std::uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

} // namespace

Sha1::Sha1() : state{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u} {}

void Sha1::Block(const std::uint8_t* block)
{
    std::uint32_t w[80];
    // Each schedule word is read big-endian from four bytes of the block.
    for (int i = 0; i < 16; ++i)
        w[i] = static_cast<std::uint32_t>(block[4 * i]) << 24 | static_cast<std::uint32_t>(block[4 * i + 1]) << 16 |
               static_cast<std::uint32_t>(block[4 * i + 2]) << 8 | block[4 * i + 3];
    // Expands the 16 input words to the 80 used by the rounds.
    for (int i = 16; i < 80; ++i)
        w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f = 0, k = 0;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const std::uint32_t next = Rotate(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rotate(b, 30);
        b = a;
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

void Sha1::Update(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    totalBytes += size;
    while (size > 0) {
        const std::size_t take = std::min(size, buffer.size() - buffered);
        std::memcpy(buffer.data() + buffered, bytes, take);
        buffered += take;
        bytes += take;
        size -= take;
        if (buffered == buffer.size()) {
            Block(buffer.data());
            buffered = 0;
        }
    }
}

Sha1Digest Sha1::Final()
{
    // Taken before padding, since the padding's own Update calls also add to totalBytes.
    const std::uint64_t bits = totalBytes * 8;
    const std::uint8_t one = 0x80;
    Update(&one, 1);
    const std::uint8_t zero = 0;
    // Zeros go in until 8 bytes are left in the block. For 56 input bytes, 0x80 makes 57, seven
    // zeros fill the block and it is processed, then 56 more zeros follow: two blocks in all.
    while (buffered != 56)
        Update(&zero, 1);
    std::uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    // These 8 bytes fill the buffer to 64, so the final Block runs here.
    Update(length, 8);
    Sha1Digest digest{};
    for (int i = 0; i < 20; ++i)
        digest[i] = static_cast<std::uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

Sha1Digest Sha1::Of(const void* data, std::size_t size)
{
    Sha1 sum;
    sum.Update(data, size);
    return sum.Final();
}

std::string Sha1::Hex(const Sha1Digest& digest)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

} // namespace platform::net
