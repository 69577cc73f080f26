#pragma once

#include "app/framework/NetworkRole.h"
#include "mission/modes/GameRules.h"

#include <cstdint>
#include <string>

class Item;
class MissionLevel;
class MissionRoster;
class Squad;
struct Vector3;

// What a game mode asks of the game it runs in, beside the roster's squads and scores and the
// level's content: the session's role, the settings' rules and limits, the clocks, the spawn
// points and the few services of the level. The mission answers.
class GameModeHost {
public:
    virtual ~GameModeHost() = default;

    virtual NetworkRole Role() const = 0;
    // The settings' rules, and the limits and teams the match reads from them.
    virtual GameRules MatchRules() const = 0;
    virtual int TimeLimitSeconds() const = 0;
    virtual int ScoreLimit() const = 0;
    virtual int TeamCount() const = 0;
    // The score of this machine's connected client's slot (0 without one).
    virtual int LocalScore() const = 0;
    // The match's clock in seconds since the level started.
    virtual float MatchClock() const = 0;
    // The network's clock in milliseconds (the platform's without a network).
    virtual std::uint32_t NetworkTime() const = 0;
    // Whether the match's start countdown runs, and its milliseconds left at the time.
    virtual bool IsStartCountdownRunning() const = 0;
    virtual std::uint32_t StartCountdownLeft(std::uint32_t now) const = 0;
    // The game runs: no map change set, no countdown, the mission the current screen.
    virtual bool CanSave() const = 0;
    // A change to the next map is set.
    virtual bool IsMapChanging() const = 0;
    // A spawn point of the kind (a team number, or MissionSquads' spawn types); false for none.
    virtual bool FindSpawnPoint(Vector3& position, int kind) = 0;
    virtual bool IsSquadDefeated(const Squad* squad) const = 0;
    // A new item of the definition's name; null for a name without definition.
    virtual Item* CreateItem(const char* name) = 0;
    virtual float GetGroundHeight(const Vector3& point) const = 0;
    // The name of the player in the slot as the session knows it.
    virtual std::string PlayerName(int slot) const = 0;
    // The players connected to the game (the player slots in use), with or without a squad.
    virtual int ConnectedPlayers() const = 0;
};

// What a game mode is made with.
struct GameModeParts {
    GameModeHost& host;
    MissionRoster& roster;
    MissionLevel& level;
};
