#pragma once

#include <string>
#include <vector>

// What the server list keeps between runs in "client.cfg": the last server address and the list's
// filters, five lines of text.
struct ClientConfig {
    static constexpr std::size_t LineSize = 512; // a line's buffer, terminator included
    static constexpr int AllGameTypes = 2;

    std::string address; // dotted IPv4 as typed, at most 15 characters
    int setting = 0;     // kept and written back
    int gameType = AllGameTypes;
    bool showEmpty = true;
    bool showFull = true;

    bool operator==(const ClientConfig&) const = default;
};

std::string WriteClientConfig(const ClientConfig& config);

// Reads the lines in order and stops at the first missing one, or the first empty one after the
// address (an empty address is no address); the values after it keep their defaults. A line longer than its buffer is cut; an address that is not a typable IPv4
// address, a number that cannot be read and a game type outside 0 to 2 keep their defaults. Each
// such finding is appended to notes.
void ReadClientConfig(const std::string& text, ClientConfig& config, std::vector<std::string>& notes);

// The file in the working folder; a missing file keeps the defaults without a note.
void LoadClientConfig(const char* path, ClientConfig& config, std::vector<std::string>& notes);
bool SaveClientConfig(const char* path, const ClientConfig& config);
