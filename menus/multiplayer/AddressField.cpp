/*
 * Validates dotted IPv4 text one keystroke at a time; IsTypable replays a whole string through
 * Accepts from empty, so an empty string passes.
 */
#include "menus/multiplayer/AddressField.h"

#include <algorithm>

namespace addressfield {

bool Accepts(const std::string& address, char character)
{
    if (address.size() >= MaxLength)
        return false;
    if (character >= '0' && character <= '9') {
        const std::size_t dot = address.rfind('.');
        // For "192.16" the last dot is at index 3, so the group holds 6-3-1=2 digits and one more
        // digit is still accepted.
        const std::size_t group = dot == std::string::npos ? address.size() : address.size() - dot - 1;
        return group < 3;
    }
    if (character == '.')
        return !address.empty() && address.back() != '.' && std::count(address.begin(), address.end(), '.') < 3;
    return false;
}

bool IsTypable(const std::string& text)
{
    std::string typed;
    for (char character : text) {
        if (!Accepts(typed, character))
            return false;
        typed += character;
    }
    return true;
}

} // namespace addressfield
