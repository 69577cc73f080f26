/*
 * Reads the same fuzz bytes two ways. First, the numeric parsers of several mission property kinds
 * parse them as one line. Second, the tile-properties reader takes them as a scratch text file.
 * The tile check runs only when the property check passes, and the first broken promise is
 * returned.
 */
#include "tests/fuzz/ReaderEntries.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/PackFile.h"
#include "mission/props/CharacterProps.h"
#include "mission/props/MissionProps.h"
#include "mission/files/TilePropertiesFile.h"
#include "tests/fuzz/ScratchFile.h"

namespace readers {

namespace {

// The bytes as one property line, cut at the first zero as the map reader's texts are.
std::string CheckPropNumbers(const std::uint8_t* data, std::size_t size)
{
    // strnlen bounds the scan by size, so input without a zero byte is still safe: "12\0xyz" gives
    // "12", and "abc" with no zero gives all three bytes.
    const std::string line(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    char* end = nullptr;
    ReadPropWhole(line.c_str(), &end);
    // The parser's end pointer may rest anywhere from the line's start up to one past its last
    // character.
    if (end < line.c_str() || end > line.c_str() + line.size())
        return "the end of a whole number lies outside its text";

    TriggerProp trigger;
    trigger.Parse(nullptr, line.c_str());
    StationaryProp stationary;
    stationary.Parse(nullptr, line.c_str());
    if (stationary.flag > 1)
        return "the stationary flag is neither 0 nor 1";
    InactiveProp inactive;
    inactive.Parse(nullptr, line.c_str());
    if (inactive.inactiveFlag > 1)
        return "the inactive flag is neither 0 nor 1";
    SkillsProp skills;
    skills.Parse(nullptr, line.c_str());
    // Skills stand as the map writes them, above 1 too; only a number is taken.
    for (float value : skills.values)
        if (!std::isfinite(value))
            return "a skill is not a finite number";
    // The listed kinds join their registry lists when parsed and leave them with their objects.
    FlagSpawnProp spawn;
    spawn.Parse(nullptr, line.c_str());
    // Detached right after parsing, so no registry list keeps an entry for this local once it
    // goes.
    spawn.Detach(nullptr);
    MultiStartProp start;
    start.Parse(nullptr, line.c_str());
    // Detached before its team code is checked, so an early return leaves no list entry behind.
    start.Detach(nullptr);
    if (start.teamCode < 0 || start.teamCode > 10)
        return "the team code is out of range";
    return {};
}

std::string CheckTileProperties(const std::uint8_t* data, std::size_t size)
{
    const ScratchFile scratch("tile-fuzz", ".txt", data, size);
    // A failed write skips the input.
    if (!scratch.written)
        return {};
    std::vector<std::unique_ptr<TileSounds>> sets;
    // Opened in text mode; if the open fails, sets stays empty and nothing below is checked.
    if (PackFile* file = PackFileOpen(scratch.path.c_str(), "rt")) {
        ReadTilePropertiesFile(file, sets);
        PackFileClose(file);
    }
    for (const std::unique_ptr<TileSounds>& set : sets) {
        // Equal bounds are allowed: a set with minimum 5 and maximum 5 covers one tile.
        if (set->maximumTile < set->minimumTile)
            return "a tile range is reversed";
        if (!std::isfinite(set->alertValue))
            return "an alert value is not finite";
        for (const char* name : set->baseName)
            if (!name[0] || !std::memchr(name, '\0', sizeof set->baseName[0]))
                return "a sound name is empty or unterminated";
    }
    return {};
}

} // namespace

std::string ReadMissionNumbersBytes(const std::uint8_t* data, std::size_t size)
{
    std::string broken = CheckPropNumbers(data, size);
    return broken.empty() ? CheckTileProperties(data, size) : broken;
}

} // namespace readers
