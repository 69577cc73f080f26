#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The saved games of a folder as the load and save screens list them: every "*.sav" without a
// ".msv" companion (a multiplayer save), newest first by the time written in the file's header,
// at most 256; while a network game is hosted, only the saves with a companion, which are its
// own. A file that cannot be read keeps its place in the list, greyed: it reads as
// version 3 with no date.
struct SaveEntry {
    static constexpr int FormatVersion = 16;
    static constexpr int UnreadVersion = 3;
    // What a row shows of the name; loading and deleting use the whole name.
    static constexpr int DisplayNameSize = 31;

    std::string name;      // the file name without ".sav"
    std::string dateText;  // "month/day/year hh:mm" in local time; empty when unread
    std::int32_t time = 0; // the header's wall-clock time
    int version = UnreadVersion;

    bool IsValid() const { return version == FormatVersion; }
    std::string DisplayName() const { return DisplayNameOf(name); }
    static std::string DisplayNameOf(const std::string& name) { return name.substr(0, DisplayNameSize); }
};

class SaveList {
public:
    static constexpr int MaxEntries = 256;

    explicit SaveList(std::string folder = "Saves") : folder(std::move(folder)) {}

    // Reads the folder again.
    void Build();
    // The hosted network game's saves (those with a companion) in place of the games played alone.
    void ListHostedGames(bool hosted) { hostedGames = hosted; }
    const std::vector<SaveEntry>& Entries() const { return entries; }
    int Count() const { return int(entries.size()); }
    // Null outside the list.
    const SaveEntry* At(int index) const;
    // "<folder>/<name>.sav".
    std::string PathOf(const std::string& name) const;
    // Deletes the named save, with its companion when it has one; false (errno set) when the save
    // could not be removed.
    bool Delete(const std::string& name) const;

    // One file's entry: version byte, then, from version 3 on, the 32-bit time.
    static SaveEntry ReadEntry(const std::string& path, const std::string& name);
    // The screen kind a saved game goes to (the Application's state kinds), read from its header:
    // after the version byte, the time and the 16-byte date record. -1 when the file is short or
    // cannot be opened.
    static int ReadStateKind(const std::string& path);
    static std::string FormatDate(std::int32_t time);

private:
    bool HasCompanion(const std::string& name) const;

    std::string folder;
    std::vector<SaveEntry> entries;
    bool hostedGames = false;
};
