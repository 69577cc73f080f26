/*
 * Turns raw name bytes into the cleaned player name, either as a string or copied into a fixed,
 * zero-filled char field.
 */
#include "engine/core/PlayerName.h"

#include <algorithm>
#include <cstring>

std::string CleanPlayerName(std::string_view name)
{
    // Without a zero byte, find gives npos, so min falls back to PlayerNameLength.
    name = name.substr(0, std::min(name.find('\0'), PlayerNameLength));
    std::string clean(name);
    for (char& c : clean)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return clean;
}

void CleanPlayerNameInto(char* field, std::size_t fieldSize, std::string_view name)
{
    if (!field || fieldSize == 0)
        return;
    // Keeps one byte for the terminator: a field of 8 bytes gets at most 7 characters.
    const std::string clean = CleanPlayerName(name).substr(0, fieldSize - 1);
    std::memcpy(field, clean.data(), clean.size());
    // Zeroes everything after the text, terminator included.
    std::memset(field + clean.size(), 0, fieldSize - clean.size());
}
