#pragma once

// Text measured as a font with every character 10 pixels wide would draw it.

#include <string_view>

inline int Measure(std::string_view text)
{
    return int(text.size()) * 10;
}
