#pragma once

#include <cstddef>
#include <string>

// The server address as a player types it: dotted IPv4 only, at most 15 characters.
namespace addressfield {

constexpr std::size_t MaxLength = 15;

// Whether the character may follow the address: a digit while the current group (after the last
// dot) holds fewer than 3 digits; a dot after a digit while there are fewer than 3 dots.
bool Accepts(const std::string& address, char character);
// Whether the whole text could have been typed so.
bool IsTypable(const std::string& text);

} // namespace addressfield
