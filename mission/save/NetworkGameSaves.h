#pragma once

#include "mission/save/NetworkSaves.h"
#include "mission/session/SessionSaves.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class MissionJoin;
class MissionLevel;
class MissionMatch;
class MissionControls;
class MissionNetwork;
class MissionRoster;
class MissionSession;
class MissionSquads;
struct SaveGameFields;

// What the network game's saves ask of the mission that runs the game, beyond the data its parts
// hold: the game's network, the level's life, the saved game written and read whole, and the way
// out of the session.
class NetworkSavesHost {
public:
    // Null until the program hands the network down (tests of the mission alone).
    virtual MissionNetwork* GetNetwork() const = 0;
    virtual bool IsLevelPresent() const = 0;
    virtual bool IsLevelRunning() const = 0;
    virtual void SetMissionResult(int code) = 0;
    virtual std::vector<std::uint8_t> SaveToMemory(int stateKind) = 0;
    virtual void WriteSaveFile(const char* path, int stateKind) = 0;
    virtual int LoadSaveFromMemory(std::vector<std::uint8_t>& bytes, std::size_t length, bool applySession) = 0;
    virtual void EndSession() = 0;
    virtual void UnloadLevel() = 0;
    // The main menu, by the screens' hook; nothing without one.
    virtual void ReturnToMainMenu() = 0;

protected:
    ~NetworkSavesHost() = default;
};

// The mission's part that keeps the saved games of a network game: the host's companion file and
// its automatic save, the restart of a match from it, and a client's waits for the running game
// and the automatic save. It reads and writes the game through the mission's host interface.
class NetworkGameSaves : public SessionSaves {
public:
    // Works on the mission's session, level, squads and scores, the player's controls, the values
    // kept for saves, and the join's waits for the network.
    NetworkGameSaves(NetworkSavesHost& host, MissionSession& session, MissionLevel& level, MissionRoster& roster,
                     MissionSquads& squads, MissionControls& controls, SaveGameFields& saveFields,
                     MissionJoin& joining, MissionMatch& match);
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
    // A remote client asks for the running game, whose load brings the level, and waits until it
    // is loaded; false when it did not come in time or was refused (the session has then ended).
    bool RequestRunningGame();
    // Loads the running game the host sent (the session's team bytes not taken). A saved game that
    // is refused ends the session and leaves for the main menu; false then.
    bool LoadRunningGame(std::vector<std::uint8_t>& bytes) override;
    // Ends the session after a network save failed: the text logged and shown, the level unloaded
    // and the main menu shown.
    void LeaveNetworkGame(const char* text, std::uint32_t shownMs = 12000) override;
    // A client's restart of the match on the same map, run from the frame after the map change left
    // it pending: the host's automatic save is fetched (the client's own may be missing or another
    // map's) and the match restarts from it; a save that does not come ends the session.
    void RunPendingAutoSaveRestart();

private:
    NetworkSavesHost& host;
    MissionSession& session;
    MissionLevel& level;
    MissionRoster& roster;
    MissionSquads& squads;
    MissionControls& controls;
    SaveGameFields& saveFields;
    MissionJoin& joining;
    MissionMatch& match;
};
