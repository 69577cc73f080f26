/*
 * Finds the deathmatch maps a host can offer. DeathmatchMaps reads each map folder's dm.cfg with
 * ReadDmList, loads every listed map and keeps those HasMultiplayerStart accepts. Problems go to
 * the caller's log as readable lines and do not stop the scan, but the scan ends at 256 maps.
 */
#include "menus/host/MapScan.h"

#include "engine/core/FolderPath.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "menus/front/UserMissions.h"
#include "world/map/MapDescription.h"

#include <cstring>
#include <sstream>
#include <strings.h>

namespace mapscan {

std::vector<std::string> ReadDmList(const std::string& text, std::vector<std::string>& notes)
{
    std::vector<std::string> names;
    std::size_t at = 0;
    int number = 0;
    while (at < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (end != std::string::npos && text[end] == '\r' && at < text.size() && text[at] == '\n')
            ++at;
        ++number;
        if (line.empty())
            continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        // A name is refused when it is too long, holds a NUL (the C string passed on would end
        // early), starts with a slash or backslash, or fails the folder check; the note quotes at
        // most 64 of its characters.
        if (line.size() > DmLineLength)
            notes.push_back(where + "longer than 255 characters; left out");
        else if (line.find('\0') != std::string::npos || line[0] == '/' || line[0] == '\\' ||
                 !StaysInsideFolder(line.c_str()))
            notes.push_back(where + "\"" + line.substr(0, 64) + "\" lies outside the folder; left out");
        else
            names.push_back(line);
    }
    return names;
}

bool HasMultiplayerStart(const MapDescription& map)
{
    // One flag per object type, set when its properties carry a qualifying start line.
    std::vector<bool> startTypes(std::size_t(map.GetLibraryCount()), false);
    bool any = false;
    for (int index = 0; index < map.GetLibraryCount(); ++index) {
        const LibraryEntry* entry = map.GetLibraryEntry(index);
        for (const char* text : entry->propText) {
            // Property text may fill its field without a terminator, so its length is bounded by
            // kTextSize.
            std::istringstream words(std::string(text, strnlen(text, LibraryEntry::kTextSize)));
            std::string keyword, team, extra;
            words >> keyword >> team >> extra;
            // The keyword matches regardless of case, and any third word rules the line out.
            if (strcasecmp(keyword.c_str(), "MULTISTART") != 0 || !extra.empty())
                continue;
            const bool teamWord = team.size() == 5 && strncasecmp(team.c_str(), "team", 4) == 0 && team[4] >= '1' &&
                                  team[4] <= '8';
            if (team.empty() || teamWord)
                startTypes[std::size_t(index)] = any = true;
        }
    }
    if (!any)
        return false;
    // A start type alone is not enough: some placed object must use it. Indices outside the
    // library are ignored.
    for (const MapObjectRecord* record = map.firstRecord; record; record = record->next)
        if (record->libraryIndex >= 0 && record->libraryIndex < int(startTypes.size()) &&
            startTypes[std::size_t(record->libraryIndex)])
            return true;
    return false;
}

std::vector<PlaylistEntry> DeathmatchMaps(std::vector<std::string>& log)
{
    std::vector<PlaylistEntry> maps;
    for (const std::string& name : UserMissions::MapFolders()) {
        const std::string folder = "Maps/" + name;
        std::vector<std::uint8_t> bytes;
        // A folder without a readable dm.cfg is skipped without a log line.
        if (!PackFileReadAll((folder + "/dm.cfg").c_str(), bytes))
            continue;
        std::vector<std::string> notes;
        const std::vector<std::string> files = ReadDmList(std::string(bytes.begin(), bytes.end()), notes);
        for (const std::string& note : notes)
            log.push_back(folder + "/dm.cfg, " + note);
        for (const std::string& file : files) {
            // The limit is checked before each listed file, so the log names the first file past
            // 256 kept maps; maps that fail to load or qualify do not count.
            if (maps.size() >= MaxMaps) {
                log.push_back("More than 256 deathmatch maps; " + folder + "/" + file + " and the rest are left out");
                return maps;
            }
            const std::string path = folder + "/" + file;
            // A path too long for the entry is skipped without a log line.
            if (path.size() >= PlaylistEntry::PathSize)
                continue;
            MapDescription map;
            if (!map.Load(path.c_str())) {
                log.push_back(path + ": " + map.GetLastError());
                continue;
            }
            if (HasMultiplayerStart(map))
                maps.push_back({path, std::string(map.title, strnlen(map.title, sizeof map.title))});
        }
    }
    return maps;
}

} // namespace mapscan
