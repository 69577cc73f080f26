#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "mission/session/SessionAccess.h"

class NetworkClient;
class MissionNetwork;
class NetworkServer;

namespace protocol {
class Dispatcher;
}

// The saved games that travel: a client's request for the running game (94) answered with the
// host's game in memory (98), the start countdown and the game clock; the automatic save a client
// asks for and receives (179) and the word that it loaded it (174); the restart from it (133), the
// quick-save information (160) and the host's new game (161).
namespace handlers {

class Shell;

struct MapChanges;

// What the client loop's save records leave to be done once the loop has ended: loading a game
// unloads and loads levels, which the loop must not do under its own feet.
struct SaveDownloads {
    // A running game that came while another was pending or being loaded. It waits here rather
    // than in the network's queue, where it would hold up every record behind it (the automatic
    // save that the one being loaded waits for among them).
    struct WaitingGame {
        std::vector<std::uint8_t> game;
        std::int64_t quickSaveId = 0;
        std::uint16_t quickSaveNumber = 0;
        std::uint16_t slot = 0;
    };
    // A client asks again every few seconds while no answer has come: a few answers may queue up.
    static constexpr std::size_t MostWaitingGames = 4;

    bool gamePending = false;        // a running game arrived (98)
    std::vector<std::uint8_t> game;  // its saved bytes
    std::int64_t quickSaveId = 0;    // its quick-save identifier and number
    std::uint16_t quickSaveNumber = 0;
    std::uint16_t slot = 0;          // the player slot it was sent to
    bool restartPending = false;     // the host restarts the match (133)
    bool restartReload = false;
    bool newGamePending = false;     // the host loaded a new game (161)
    bool applying = false;           // a game is being loaded: a second one waits its turn
    std::vector<WaitingGame> waiting; // oldest first, at most MostWaitingGames

    // The game becomes the pending one.
    void TakeGame(WaitingGame&& next)
    {
        gamePending = true;
        game = std::move(next.game);
        quickSaveId = next.quickSaveId;
        quickSaveNumber = next.quickSaveNumber;
        slot = next.slot;
    }
};

// The host's quick-save download of the game in `save` to the slot: bytes 1 to 4 zero, the save's
// name, its length, the four values of the quick-save identifier, the slot, then the save.
std::vector<std::uint8_t> QuickSaveDownloadBytes(const std::vector<std::uint8_t>& save, const std::string& name,
                                                 std::int64_t quickSaveId, std::uint16_t number, std::uint16_t slot);

void RegisterHostSaves(protocol::Dispatcher& dispatcher, NetworkServer& server, const SessionAccess& mission);
// A running game that will be loaded supersedes the restarts of the match ordered before it came
// (133, or a change to the same map in `changes` or already taken): the host restarted before it
// wrote that game, and running them after it would throw away the squad it brings the player to.
void RegisterClientSaves(protocol::Dispatcher& dispatcher, NetworkClient& client, SaveDownloads& downloads,
                         const SessionAccess& mission, MapChanges& changes);
// Loads what the loop left pending; a running game loaded is the end of the client's level load,
// which the network (when given) reports to the host. `shell` shows the notice of a new game.
void ApplyPendingSaves(SaveDownloads& downloads, const SessionAccess& mission, Shell& shell,
                       MissionNetwork* network = nullptr);

} // namespace handlers
