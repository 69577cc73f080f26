/*
 * Gets the platform's character for a virtual key, refuses anything that does not print, then
 * applies Shift. Letters change case, and other characters go through two position-matched tables.
 */
#include "app/framework/TypedCharacter.h"

#include "platform/os/Keyboard.h"

#include <cctype>
#include <cstring>

char TypedCharacter(int virtualKey, bool shift)
{
    char character = platform::os::VirtualKeyToChar(virtualKey);
    if (!(std::isprint(static_cast<unsigned char>(character)) || character == ' '))
        return 0;
    if (std::isalpha(static_cast<unsigned char>(character)))
        return char(shift ? std::toupper(character) : std::tolower(character));
    if (!shift)
        return character;
    // The two strings match by position. For example, '1' stands at index 6 in plain and becomes
    // shifted[6], '!'.
    static const char plain[] = "',-./0123456789;=[\\]`";
    static const char shifted[] = "\"<_>?)!@#$%^&*(:+{|}~";
    if (const char* at = std::strchr(plain, character))
        return shifted[at - plain];
    return character;
}
