#pragma once

#include <string>

namespace handlers {
class Shell;
}

// A line of the multiplayer log ("<Network/Client> ..." or "<Network/Server> ..."), copied to the
// engine log so that a run's one log tells the story, and shown on screen without its prefix for
// showMs milliseconds (nothing shown for 0).
void NetworkNotice(handlers::Shell& shell, const std::string& line, int showMs);

// The text of a line without its "<Network/Client> " or "<Network/Server> " prefix.
std::string WithoutNetworkPrefix(const std::string& line);
