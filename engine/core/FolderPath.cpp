/*
 * Splits a path on both slash and backslash and rejects a drive-letter prefix or any part that is
 * exactly "..".
 */
#include "engine/core/FolderPath.h"

#include <cstring>

bool StaysInsideFolder(const char* path)
{
    // Testing path[0] first keeps an empty path from reading past its terminator.
    if (path[0] && path[1] == ':')
        return false;
    for (const char* part = path; *part;) {
        const std::size_t length = std::strcspn(part, "/\\");
        if (length == 2 && part[0] == '.' && part[1] == '.')
            return false;
        part += length;
        if (*part)
            ++part;
    }
    return true;
}
