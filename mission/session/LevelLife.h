#pragma once

class GameMode;
class MissionNetwork;
class NetworkSession;

// What the match and the join ask of the level's life they run beside: whether a level is there
// and runs, its load and unload, the mission's screen, its result and rules, the network it
// plays on, and the session's start and end with the way back to the main menu. The mission
// implements it.
class LevelLife {
public:
    virtual ~LevelLife() = default;

    // The level's world is loaded.
    virtual bool IsLevelLoaded() const = 0;
    virtual bool IsLevelPresent() const = 0;
    virtual bool IsLevelRunning() const = 0;
    // A level load has ended: the level runs from now.
    virtual void SetLevelRunning() = 0;
    // Reads the ".mis" file and applies its squad; throws the definition's q3DError.
    virtual bool LoadMission(const char* path) = 0;
    virtual void BeginLevel() = 0;
    virtual void UnloadLevel() = 0;
    // The mission is the screen the program shows now.
    virtual bool IsCurrentScreen() const = 0;
    // Makes the mission the screen the program shows.
    virtual void ShowMission() = 0;
    virtual int GetMissionResult() const = 0;
    virtual void SetMissionResult(int code) = 0;
    // The outcome of the objectives as it stands.
    virtual int UpdateObjectives() = 0;
    // The network game's rules while a level holds them; null otherwise.
    virtual GameMode* Mode() const = 0;
    // The game's network and what the level's objects send on it; null until the program hands
    // them down.
    virtual MissionNetwork* GetNetwork() const = 0;
    virtual NetworkSession* GetNetworkSession() const = 0;
    virtual void ResetSession() = 0;
    virtual void EndSession() = 0;
    // A client takes the host's settings into its options.
    virtual void ApplyServerSettings() = 0;
    // The way back to the main menu, when the screens above the mission gave one.
    virtual void ReturnToMainMenu() = 0;
    // A network game's mission goes through its debriefing, which briefs the next one; false
    // when there is no debriefing to open.
    virtual bool OpenDebriefing(const char* nextMap) = 0;
    // The map is over: the command help shown over the game closes.
    virtual void CloseHelp() = 0;
};
