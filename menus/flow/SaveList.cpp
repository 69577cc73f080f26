/*
 * Reads a save folder into a sorted list of entries. Build lists the "*.sav" files, keeps those
 * whose ".msv" companion matches the hosted-games flag, reads each header through ReadEntry, then
 * sorts by the stored time. ReadEntry and ReadStateKind assemble 32-bit values byte by byte, least
 * significant first, so the result does not depend on the machine's byte order. Delete removes the
 * save first and touches the companion only after that succeeded.
 */
#include "menus/flow/SaveList.h"

#include "platform/os/Directory.h"
#include "platform/os/File.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

const SaveEntry* SaveList::At(int index) const
{
    // The range is checked before the cast to size_t, so a negative index gives null instead of
    // wrapping.
    return index >= 0 && index < Count() ? &entries[std::size_t(index)] : nullptr;
}

std::string SaveList::PathOf(const std::string& name) const
{
    return folder + "/" + name + ".sav";
}

bool SaveList::HasCompanion(const std::string& name) const
{
    // A companion counts as present when it can be opened for reading.
    return platform::os::FileHandle{platform::os::OpenFile((folder + "/" + name + ".msv").c_str(), "rb")} != nullptr;
}

bool SaveList::Delete(const std::string& name) const
{
    // A hosted game's settings go with its save: nothing lists them alone.
    const bool companion = HasCompanion(name);
    // A nonzero result means the save stayed, and then the companion is left as well, so the pair
    // stays together.
    if (platform::os::RemoveFile(PathOf(name).c_str()) != 0)
        return false;
    // The companion's removal result is not checked: true is returned once the save itself is
    // gone.
    if (companion)
        platform::os::RemoveFile((folder + "/" + name + ".msv").c_str());
    return true;
}

std::string SaveList::FormatDate(std::int32_t time)
{
    const std::time_t seconds = std::time_t(time);
    std::tm local{};
    // A time that cannot be broken down gives an empty date text.
    if (!localtime_r(&seconds, &local))
        return {};
    char text[32];
    // tm_mon counts from 0 and tm_year from 1900; month and day are unpadded, hour and minute
    // padded to two digits.
    std::snprintf(text, sizeof text, "%d/%d/%d %02d:%02d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
                  local.tm_hour, local.tm_min);
    return text;
}

SaveEntry SaveList::ReadEntry(const std::string& path, const std::string& name)
{
    SaveEntry entry;
    entry.name = name;
    platform::os::FileHandle file(platform::os::OpenFile(path.c_str(), "rb"));
    // The entry then keeps its defaults: UnreadVersion, time 0 and no date, so it lists as not
    // valid.
    if (!file)
        return entry;
    std::uint8_t version = 0;
    if (std::fread(&version, 1, 1, file.get()) != 1)
        return entry;
    entry.version = version;
    // Files older than version 3 have no time field and keep time 0 with no date.
    if (entry.version < SaveEntry::UnreadVersion)
        return entry;
    std::uint8_t bytes[4];
    if (std::fread(bytes, 1, 4, file.get()) != 4)
        return entry;
    // For example, the bytes 0x10 0x00 0x00 0x00 give the time 16.
    entry.time = std::int32_t(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
                              std::uint32_t(bytes[3]) << 24);
    entry.dateText = FormatDate(entry.time);
    return entry;
}

int SaveList::ReadStateKind(const std::string& path)
{
    platform::os::FileHandle file(platform::os::OpenFile(path.c_str(), "rb"));
    // 1 version byte, 4 time bytes and the 16-byte date record make 21, so the kind is bytes 21 to
    // 24.
    std::uint8_t header[25];
    if (!file || std::fread(header, 1, sizeof header, file.get()) != sizeof header)
        return -1;
    return int(std::uint32_t(header[21]) | std::uint32_t(header[22]) << 8 | std::uint32_t(header[23]) << 16 |
               std::uint32_t(header[24]) << 24);
}

void SaveList::Build()
{
    entries.clear();
    for (const platform::os::DirectoryEntry& file : platform::os::ListDirectory(folder + "/*.sav")) {
        // A name of four characters or fewer leaves nothing once ".sav" is cut off.
        if (file.isDirectory || file.name.size() <= 4)
            continue;
        const std::string name = file.name.substr(0, file.name.size() - 4);
        const std::string path = PathOf(name);
        // A multiplayer save keeps its companion beside it: it is the hosted game's, not a game
        // played alone.
        if (HasCompanion(name) != hostedGames)
            continue;
        entries.push_back(ReadEntry(path, name));
        // The limit applies before sorting, so with more files the kept ones follow the listing
        // order, not their times.
        if (Count() >= MaxEntries)
            break;
    }
    // Newest first by the time the game wrote, never the file system's times.
    std::stable_sort(entries.begin(), entries.end(), [](const SaveEntry& a, const SaveEntry& b) { return a.time > b.time; });
}
