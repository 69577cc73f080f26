#pragma once

#include <cstdint>
#include <vector>

struct NetworkSaveState;

// The saved games of a network game as the records carry them: the host's running game and the
// quick save it hands a joining player, the automatic save a restart loads.
class SessionSaves {
public:
    virtual ~SessionSaves() = default;

    virtual NetworkSaveState& SaveState() = 0;
    virtual std::vector<std::uint8_t> SaveToMemory(int stateKind) = 0;
    virtual bool LoadRunningGame(std::vector<std::uint8_t>& bytes) = 0;
    virtual void LoadMultiplayerAutoSave(bool reload) = 0;
    virtual bool WaitForAutoSave() = 0;
    virtual void LeaveNetworkGame(const char* text, std::uint32_t shownMs = 12000) = 0;
    // The squads of the game, one log line each after the prefix.
    virtual void LogSquads(const char* prefix) const = 0;
};
