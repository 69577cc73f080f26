#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

// Copies text into a fixed field, cut to the field and always terminated.
template <std::size_t N>
void CopyToField(char (&field)[N], std::string_view text)
{
    const std::size_t size = text.size() < N - 1 ? text.size() : N - 1;
    if (size)
        std::memcpy(field, text.data(), size);
    field[size] = '\0';
}

// A field read from a file or a save: everything from the first zero on is zeroed, and the last
// byte always is, so a field without terminator never runs into the next.
template <std::size_t N>
void TerminateField(char (&field)[N])
{
    field[N - 1] = '\0';
    const std::size_t size = std::strlen(field);
    std::memset(field + size, 0, N - size);
}
