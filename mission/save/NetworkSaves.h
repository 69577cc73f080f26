#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

class MissionRoster;

// The saved games of a network game: the host's companion file beside each of its saves, its
// automatic save at the start of a map, the running game a joining client loads, the quick-save
// identifier files, and what a client keeps of them between the network's records.
namespace NetworkSaves {

inline constexpr const char* AutoSavePath = "multiAutoSave.sav";
inline constexpr std::uint8_t CompanionVersion = 16;
// The client's wait for the automatic save, in the networking clock.
inline constexpr std::uint32_t AutoSaveWaitMs = 10000;
// A host that has not begun the map yet (its player still reads the briefing) answers no request
// for the running game: the client asks again this often while it waits, however long, and notes
// every so many questions in the log.
inline constexpr std::uint32_t RunningGameAskAgainMs = 2000;
inline constexpr int AskAgainNotedEvery = 15;
// What the client shows while it waits for the host to begin the map.
inline constexpr const char* HostWaitBackdrop = "GameData/Menus/downloading.tga";
inline constexpr const char* HostWaitStatus = "Waiting for the host to start the map.  Hit ESC to cancel.";
// A saved game sent over the network is refused beyond this size.
inline constexpr std::size_t MaximumNetworkSaveBytes = 64u << 20;

// The save path with its last four characters (the extension) replaced by ".msv".
std::string CompanionPath(const char* savePath);
// The companion's bytes: the version, the host's settings record, its allowed player count, the
// server's state flag and whether its own client is connected.
std::vector<std::uint8_t> CompanionBytes(const std::vector<std::uint8_t>& settingsRecord, std::uint16_t allowedPlayers,
                                         bool serverActive, bool clientConnected);
// The one name of a quick-save identifier file, written by the quick-save information and read by
// the quick-save download alike: "Saves/<save identifier><number>.mps", the two numbers written
// one after the other.
std::string IdentifierFilePath(std::int64_t saveId, std::uint16_t number);

// Writes the bytes to the path through a temporary file put in its place once whole; false, with
// the reason, when it cannot.
bool WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t length, std::string& reason);
// The file's bytes when it exists and is at most `limit` long.
bool ReadWholeFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes);

// Writes to the engine log where each player's squad member stands and how healthy it is, one
// line each behind the prefix: what a machine sent or loaded of the running game.
void LogSquads(const MissionRoster& roster, const char* prefix);

// A loaded network game's players' squads take back their owners: a member's saved squad number
// is its player's slot. Each player's team is taken from his squad (the scoreboard and team chat
// read it).
void RestoreSquadOwners(MissionRoster& roster);

} // namespace NetworkSaves

// What a client keeps of the host's saves between the records that bring them.
struct NetworkSaveState {
    // The running game the host sent has been loaded since the client asked for it.
    // A second answer (to a request asked again) is not loaded over the game it brought.
    bool runningGameLoaded = false;
    // The player slots whose players left after the client asked for the running game and before
    // it loaded it: the host may have saved the game with their squads, which would stand on here
    // for good (and keep the next player of the slot from his). A slot taken again meanwhile is
    // cleared: a game saved after the newcomer came brings his own squad.
    std::bitset<32> leftBeforeRunningGame;
    // The host cycled to the same map: the client fetches its automatic save on its next frame
    // and restarts the match from it. Not inside the network's loop, whose records the wait turns.
    bool autoSaveRestartPending = false;
    // The client waits for the host's automatic save or loads it: what the host tells meanwhile
    // is of the restarted match, whose identifiers name other objects of the match still here.
    bool autoSaveRestartRunning = false;
    // The quick-save identifier of the running game (its 64-bit save identifier and number), as the
    // host's download names it: the save time of the game the host last saved or loaded, seconds
    // and milliseconds, which the saved game keeps, so that a game loaded again, even by a host
    // started anew, names the places its players kept of it.
    std::int64_t quickSaveId = 0;
    std::uint16_t quickSaveNumber = 0;

    void TakeQuickSaveId(std::int64_t saveSeconds, std::uint16_t saveMilliseconds)
    {
        quickSaveId = saveSeconds;
        quickSaveNumber = saveMilliseconds;
    }
};
