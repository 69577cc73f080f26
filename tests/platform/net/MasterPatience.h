#pragma once

// How long a master-server test waits at most: every exchange runs on loopback, and only a failed
// wait lasts this long, enough for a loaded machine twenty times slower than a quiet one.

#include <chrono>

namespace nettest {

inline constexpr auto kPatience = std::chrono::seconds(60);

} // namespace nettest
