#pragma once

#include "menus/host/HostConfig.h"

#include <string>
#include <vector>

class MapDescription;

// The maps a host can put on a playlist: for deathmatch those that the "dm.cfg" of each map folder
// lists and that hold a multiplayer start point.
namespace mapscan {

constexpr std::size_t MaxMaps = 256;
constexpr std::size_t DmLineLength = 255;

// The file names a "dm.cfg" lists: each line's text up to its first CR or LF, empty lines
// skipped. A line longer than 255 characters, or a name that leaves the folder, is left out with
// a note.
std::vector<std::string> ReadDmList(const std::string& text, std::vector<std::string>& notes);

// Whether one of the map's object types carries a "MULTISTART" line (alone or with "team1" to
// "team8") and at least one placed object is of that type.
bool HasMultiplayerStart(const MapDescription& map);

// Every qualifying deathmatch map of "Maps/": its title and path, at most 256. A map that does
// not load, and each note of a "dm.cfg", goes to the log.
std::vector<PlaylistEntry> DeathmatchMaps(std::vector<std::string>& log);

} // namespace mapscan
