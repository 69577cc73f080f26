#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The proof a listed server gives the master server: the challenge it was sent, scrambled with
// the game's secret key and written in 6-bit characters.
namespace query {

// The longest challenge that is answered; a longer one gets no proof.
constexpr std::size_t MaxChallenge = 128;

// Scrambles buffer in place with a byte stream keyed by key. An empty key counts as one zero byte.
void Scramble(const std::uint8_t* key, std::size_t keyLength, std::uint8_t* buffer, std::size_t length);

// Three bytes at a time as four characters of the Base64 alphabet; the missing bytes of the last
// group count as zero, and no '=' fill is written.
std::string EncodeSixBit(const std::uint8_t* data, std::size_t length);

// The "validate" value for a challenge: scrambled with the key, then encoded.
std::string ValidationText(std::string_view challenge, std::string_view secretKey);

} // namespace query
