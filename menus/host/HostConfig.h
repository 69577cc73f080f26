#pragma once

#include "menus/host/AllowedItems.h"
#include "menus/host/HostRules.h"

#include <cstddef>
#include <string>
#include <vector>

// One map of a playlist: its path and its title.
struct PlaylistEntry {
    static constexpr std::size_t PathSize = 260;
    static constexpr std::size_t TitleSize = 256;

    std::string path;
    std::string title;
    bool operator==(const PlaylistEntry&) const = default;
};

// What the host screen keeps between runs in "host.cfg": the server's name and message, the game
// type, the rules and playlist of each game type, the listing and name choices and the allowed
// items.
struct HostConfig {
    static constexpr int Version = 21;
    static constexpr std::size_t ServerNameSize = 30;   // the settings record's fields
    static constexpr std::size_t MessageSize = 50;
    static constexpr std::size_t MaxPlaylist = 256;
    static constexpr std::size_t LineSize = 260;        // 259 characters a line
    static constexpr int MinPlayers = 2;
    static constexpr int MaxPlayers = 32;

    std::string serverName;
    std::string message;
    int gameType = HostRules::Deathmatch;
    bool dedicated = false;
    int maxPlayers = MaxPlayers;
    HostRules rules[HostRules::GameTypeCount] = {HostRules::Defaults(0), HostRules::Defaults(1)};
    std::vector<PlaylistEntry> playlists[HostRules::GameTypeCount];
    bool listed = false;
    bool allowDuplicateNames = false;
    AllowedItems items;

    bool operator==(const HostConfig&) const = default;
};

// The text of "host.cfg", line by line with CR LF ends; texts are cut to their fields.
std::string WriteHostConfig(const HostConfig& config);

// Reads the text into the configuration. A file of another version, one that ends early, or a
// count or number that cannot be read leaves the configuration untouched and answers false; a
// value outside its range takes its default, a playlist map whose path leaves the data folder is
// left out, and texts are cut to their fields. Every such finding is appended to notes, one line
// each.
bool ReadHostConfig(const std::string& text, HostConfig& config, std::vector<std::string>& notes);

// The file in the working folder: false when it cannot be created or a write fails.
bool SaveHostConfig(const char* path, const HostConfig& config);
// False when the file is missing or ReadHostConfig refuses it.
bool LoadHostConfig(const char* path, HostConfig& config, std::vector<std::string>& notes);
