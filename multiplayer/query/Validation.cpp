/*
 * Computes the proof text for the master server's challenge. ValidationText copies the challenge
 * into bytes. Scramble rewrites them in place from a 256-byte state mixed by the key. EncodeSixBit
 * then turns the result into four characters for every three bytes.
 */
#include "multiplayer/query/Validation.h"

#include <array>
#include <utility>
#include <vector>

namespace query {

void Scramble(const std::uint8_t* key, std::size_t keyLength, std::uint8_t* buffer, std::size_t length)
{
    static constexpr std::uint8_t NoKey = 0;
    if (keyLength == 0) {
        key = &NoKey;
        keyLength = 1;
    }
    std::array<std::uint8_t, 256> state;
    for (std::size_t i = 0; i < state.size(); ++i)
        state[i] = std::uint8_t(i);
    // j wraps modulo 256 through the uint8_t cast, so it always indexes inside state.
    std::uint8_t j = 0;
    for (std::size_t i = 0; i < state.size(); ++i) {
        j = std::uint8_t(j + state[i] + key[i % keyLength]);
        std::swap(state[i], state[j]);
    }
    // The walk steps by each clear byte, so the stream depends on the text as well as the key.
    std::uint8_t x = 0, y = 0;
    for (std::size_t at = 0; at < length; ++at) {
        const std::uint8_t byte = buffer[at];
        x = std::uint8_t(x + byte + 1);
        y = std::uint8_t(y + state[x]);
        std::swap(state[x], state[y]);
        buffer[at] = std::uint8_t(byte ^ state[std::uint8_t(state[x] + state[y])]);
    }
}

std::string EncodeSixBit(const std::uint8_t* data, std::size_t length)
{
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Four characters per started group: 5 bytes give (5 + 2) / 3 * 4 = 8 characters, the second
    // group padded with one zero byte.
    text.reserve((length + 2) / 3 * 4);
    for (std::size_t at = 0; at < length; at += 3) {
        const std::uint32_t b0 = data[at];
        const std::uint32_t b1 = at + 1 < length ? data[at + 1] : 0;
        const std::uint32_t b2 = at + 2 < length ? data[at + 2] : 0;
        const std::uint32_t group = b0 << 16 | b1 << 8 | b2;
        text += Alphabet[group >> 18 & 63];
        text += Alphabet[group >> 12 & 63];
        text += Alphabet[group >> 6 & 63];
        text += Alphabet[group & 63];
    }
    return text;
}

std::string ValidationText(std::string_view challenge, std::string_view secretKey)
{
    // An empty challenge gives empty text, because neither loop runs.
    std::vector<std::uint8_t> bytes(challenge.begin(), challenge.end());
    Scramble(reinterpret_cast<const std::uint8_t*>(secretKey.data()), secretKey.size(), bytes.data(), bytes.size());
    return EncodeSixBit(bytes.data(), bytes.size());
}

} // namespace query
