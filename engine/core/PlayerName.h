#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The longest name a player may carry: the name fields of the options, the player slots and the
// network's records hold it with its terminating zero.
inline constexpr std::size_t PlayerNameLength = 24;

// A player's name as the game keeps it, from whatever a file, the network or the command line
// gave: each control byte (below a space, and delete) becomes a space, so that the name cannot
// break a log line or a notice in two, and the name is cut to PlayerNameLength characters. The
// text ends at its first zero byte.
std::string CleanPlayerName(std::string_view name);

// CleanPlayerName into a field of N bytes (at least 2), always terminated.
void CleanPlayerNameInto(char* field, std::size_t fieldSize, std::string_view name);

template <std::size_t N>
void CleanPlayerNameInto(char (&field)[N], std::string_view name)
{
    CleanPlayerNameInto(field, N, name);
}
