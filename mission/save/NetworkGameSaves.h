#pragma once

#include "mission/save/NetworkSaves.h"
#include "mission/session/SessionSaves.h"

#include <cstdint>
#include <string>
#include <vector>

class MissionState;

// The mission's part that keeps the saved games of a network game: the host's companion file and
// its automatic save, the restart of a match from it, and a client's waits for the running game
// and the automatic save. It reads and writes the game through the mission that owns it.
class NetworkGameSaves : public SessionSaves {
public:
    explicit NetworkGameSaves(MissionState& mission);
    NetworkGameSaves(const NetworkGameSaves&) = delete;
    NetworkGameSaves& operator=(const NetworkGameSaves&) = delete;

    // What a client keeps of the host's saves between the records that bring them.
    NetworkSaveState state;

    NetworkSaveState& SaveState() override { return state; }
    std::vector<std::uint8_t> SaveToMemory(int stateKind) override;
    void LogSquads(const char* prefix) const override;

    // The host kicks the players whose squads' leaders are no longer connected; run before each save.
    void KickDisconnectedPlayers();
    // The host's settings beside a saved game: the path ending in ".msv" in place of its last four
    // characters (version byte 16, the settings record, the allowed players, the server's and the
    // own client's state). Nothing to write when this machine does not host: true. False, with
    // the reason, when the file could not be written.
    bool SaveServerState(const char* savedGamePath, std::string* reason = nullptr);
    // The host's save of the map as it starts, without players ("multiAutoSave.sav"), which the
    // clients fetch and every restart of the match loads.
    void WriteMultiplayerAutoSave();
    // Restarts the match: scores, ready flags and triggers cleared and, with reload, the automatic
    // save loaded; a save that cannot be loaded ends the session.
    void LoadMultiplayerAutoSave(bool reload) override;
    // A client asks for the host's automatic save and waits for it; false (logged and shown) when
    // it does not come in time or the connection ends.
    bool WaitForAutoSave() override;
    // A remote client whose level has loaded asks for the running game and waits until it is
    // loaded; false when it did not come in time or was refused (the session has then ended).
    bool RequestRunningGame();
    // Loads the running game the host sent (the session's team bytes not taken). A saved game that
    // is refused ends the session and leaves for the main menu; false then.
    bool LoadRunningGame(std::vector<std::uint8_t>& bytes) override;
    // Ends the session after a network save failed: the text logged and shown, the level unloaded
    // and the main menu shown.
    void LeaveNetworkGame(const char* text) override;

private:
    MissionState& mission;
};
