#pragma once

#include <functional>

class MissionDefinition;
struct SquadSetup;

// What the screens before a level set up of the mission: the resets of a new game, the mission
// file read, the start's weather and light, the local squad's set-up, and the display resources
// the options change. The mission implements it.
class LevelSetup {
public:
    // --- Resets ---
    virtual void ResetSession() = 0;
    virtual void ResetPlayers() = 0;
    virtual void ResetForNewGame() = 0;
    virtual void EndSession() = 0;

    // --- The mission read ---
    // Reads the ".mis" file and applies its squad; throws the definition's q3DError.
    virtual bool LoadMission(const char* path) = 0;
    // The definition read last.
    virtual const MissionDefinition& Definition() const = 0;
    // The weather and the light the next level starts in (the choices of the mission lists).
    virtual void RequestStart(std::function<bool()> weather, std::function<int()> timeOfDay) = 0;

    // --- The local squad's set-up, as the fit-out screen changes it ---
    virtual SquadSetup& LocalSetup() = 0;

    // --- The display resources, after the options changed ---
    virtual void SwitchResolution() = 0;
    virtual int LoadCrosshair() = 0;

protected:
    LevelSetup() = default;
    ~LevelSetup() = default;
};
