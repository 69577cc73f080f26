#pragma once

#include <string>

namespace platform::os {

// The system clipboard's text, empty when it holds none.
std::string GetClipboardText();

} // namespace platform::os
