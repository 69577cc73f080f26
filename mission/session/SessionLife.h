#pragma once

class GameMode;
class MissionNetwork;

// The level's life as the network's records and the screens over the game see it: whether a level
// is there and runs, its load and unload, the mission's screen, its result and rules, and the
// network it plays on. The mission implements it; the handlers get it when they are registered,
// the screens in their context.
class SessionLife {
public:
    virtual ~SessionLife() = default;

    // The level's world is loaded.
    virtual bool IsLevelLoaded() const = 0;
    virtual bool IsLevelPresent() const = 0;
    virtual bool IsLevelRunning() const = 0;
    virtual void BeginLevel() = 0;
    virtual void UnloadLevel() = 0;
    // The mission is the screen the program shows now.
    virtual bool IsCurrentScreen() const = 0;
    // Makes the mission the screen the program shows.
    virtual void ShowMission() = 0;
    virtual int GetMissionResult() const = 0;
    virtual void SetMissionResult(int code) = 0;
    // The network game's rules while a level holds them; null otherwise.
    virtual GameMode* Mode() const = 0;
    // The game's network; null until the program hands it down.
    virtual MissionNetwork* GetNetwork() const = 0;
    // A client takes the host's settings into its options.
    virtual void ApplyServerSettings() = 0;
};
