#pragma once

#include "mission/session/SessionLife.h"

class NetworkSession;

// What the match and the join ask of the level's life they run beside: what the records and the
// screens ask of it (SessionLife), and besides the mission file read, the objectives' outcome,
// what the level's objects send on the network, and the session's start and end with the way
// back to the main menu. The mission implements it.
class LevelLife : public SessionLife {
public:
    // Reads the ".mis" file and applies its squad; throws the definition's q3DError.
    virtual bool LoadMission(const char* path) = 0;
    // The outcome of the objectives as it stands.
    virtual int UpdateObjectives() = 0;
    // What the level's objects send on the game's network; null until the program hands it down.
    virtual NetworkSession* GetNetworkSession() const = 0;
    virtual void ResetSession() = 0;
    virtual void EndSession() = 0;
    // The way back to the main menu, when the screens above the mission gave one.
    virtual void ReturnToMainMenu() = 0;
    // A network game's mission goes through its debriefing, which briefs the next one; false
    // when there is no debriefing to open.
    virtual bool OpenDebriefing(const char* nextMap) = 0;
    // The map is over: the command help shown over the game closes.
    virtual void CloseHelp() = 0;
    // The map is over: respawns the local player asked for on it are not carried to the next one.
    virtual void ForgetRespawnRequests() = 0;
};
