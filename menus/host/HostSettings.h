#pragma once

#include "menus/host/HostConfig.h"

#include <string>
#include <vector>

struct ServerSettings;

// The host's choices as the settings record publishes them.
namespace hostsettings {

// The titles joined by line breaks into the record's 120-byte field; a list too long for it is
// cut back to just after its second line break from the end and ends in "...".
std::string PlaylistText(const std::vector<PlaylistEntry>& playlist);

// The screen's values of the current game type into the record: the rules, the name, the message
// and the playlist text. Answers the allowed player count: the command-line limit when one was
// given (above 0), else the screen's.
int FillRecord(const HostConfig& config, int commandLinePlayers, ServerSettings& settings);

} // namespace hostsettings
