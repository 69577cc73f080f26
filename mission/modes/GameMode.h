#pragma once

#include "engine/core/Vector.h"
#include "mission/modes/GameModeHost.h"
#include "mission/modes/GameRules.h"
#include "mission/session/MissionResult.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CaptureFlag;
class CarriedItem;
class Character;
class MissionLevel;
class MissionRoster;
class Player;

// The rules a network game runs under, made by the level load from the settings' game type and
// owned by the mission until the level is unloaded. It answers which team a player may join,
// where a squad spawns, when the map must cycle, who won, and which texts the HUD shows.
//
// A new game mode, as capture the flag (CaptureFlagGameMode) came in:
// 1. A class of its own in this folder that derives GameMode, or the mode whose rules it keeps:
//    CaptureFlagGameMode derives DeathmatchGameMode and so keeps its teams and spawn points
//    (CanJoinTeam, IsValidTeam, ChooseTeamForNewPlayer, GetSpawnPoint: the pure virtuals a mode
//    from GameMode itself must answer; and CheckSpawnPoints). It overrides only what its rules
//    change: Update (the captures), the flags' answers (Flags, FindFlag, GetFlag, PickUpRule,
//    ScoreFlagPlay, IsAtBase) and events (FlagTaken, FlagDropped), CharacterLeaving and
//    OnGameLoaded. HudTexts, DecideResult, CanRespawn, ForcedCycleCondition and the squad
//    events are there for a mode whose texts, end or respawns differ.
// 2. Nothing outside this folder asks which mode runs: what the mission, the HUD or a network
//    record needs to know of the mode becomes a virtual here whose default answers for the
//    modes without it (no flag, nothing to score), as FindFlag does for the flag records.
// 3. Made in Make by the settings' game type (GameRules::gameType, a value of Type; a new type
//    needs its value there and in the host's settings): CaptureFlagGameMode for the deathmatch
//    type on a map with flag spawns. MissionState::MakeGameMode makes it once the map's
//    population stands, checks its spawn points, and owns it until the level unloads.
// 4. It is handed GameModeParts, which its constructor passes on to its base: the GameModeHost
//    (role, rules and limits, the match's and the network's clocks, spawn points, new items,
//    ground, player names), the roster (squads, teams, scores, the local player) and the
//    level's content (characters, loose items, world). CaptureFlagGameMode makes its flags' items through the
//    host and puts them in the level's loose items.
// 5. Tests: its rules on a demo level in tests/mission/GameModeTest.cpp, made through the
//    settings' type as the mission makes it (ACaptureTheFlagRound); records it adds in
//    tests/multiplayer/handlers (FlagScoreOrderTest.cpp); and a game between a host and joins
//    in tests/multiplayer/program/games/GameModeProgramTest.cpp, a case of its own among the
//    Modes (CaptureTheFlag: every copy sees the same game played to its limit).
class GameMode {
public:
    // Game types: the settings' values, and the base's own (no settings' type).
    enum Type { DeathmatchType = 0, CooperativeType = 1, UndefinedType = 2 };
    // Seconds of game clock before a forced map cycle comes, and before which none is forced.
    static constexpr float ForcedCycleDelay = 20.0f;
    static constexpr float OpeningSeconds = 60.0f;

    explicit GameMode(const GameModeParts& parts, int gameType = UndefinedType);
    virtual ~GameMode();
    GameMode(const GameMode&) = delete;
    GameMode& operator=(const GameMode&) = delete;

    // The mode for the settings' game type on the loaded level; throws q3DError "Unknown game
    // mode in MissionState::LoadLevel" for a type that names no mode.
    static std::unique_ptr<GameMode> Make(const GameModeParts& parts, int gameType);

    // Start and last update time to now, no forced cycle, the counter cleared; 0.
    virtual int ResetTimers();
    virtual bool CanJoinTeam(int team) const = 0;
    // Schedules a forced map cycle 20 seconds of game clock after its condition starts to hold,
    // and drops it when the condition lapses first.
    virtual void Update();
    // The texts the HUD shows over the picture this frame, in order: the status line, then the
    // countdowns and limits (none of those while the map changes).
    virtual std::vector<std::string> HudTexts() const;
    int GetType() const { return gameType; }
    virtual CaptureFlag* GetFlag() const { return nullptr; }
    bool IsMapCycleDue() const;
    virtual bool IsValidTeam(int team) const = 0;
    virtual int ChooseTeamForNewPlayer() const = 0;
    // Lost (1) or Won (2) for the local player.
    virtual int DecideResult() const;
    // A spawn point for the team; false (the map's start given) when the map has none left.
    virtual bool GetSpawnPoint(Vector3& position, int team) = 0;
    bool AreAllPlayersDead() const;
    bool AreAllEnemiesDead() const;
    virtual bool ShouldForceMapCycle() const;
    virtual bool IsCooperative() const { return false; }
    virtual void OnCountdownEnded() {}
    virtual bool CanRespawn() const { return true; }
    virtual void OnSquadRespawn() {}
    virtual void OnPlayerDamaged(Player*) {}

    // Checks at level load that every spawn the mode may ask for has a point to fall back on;
    // throws q3DError naming what the map lacks, so that no respawn fails in the middle of a game.
    virtual void CheckSpawnPoints() const {}
    // The map's flags: a soldier picked one up, or one left a soldier's hands.
    virtual void FlagTaken(CarriedItem*, Character*) {}
    virtual void FlagDropped(Character*, CarriedItem*) {}
    // The flags in play (none in a mode without flags), and the one that is the item (null for
    // an item that is no flag of the game).
    virtual std::span<const std::unique_ptr<CaptureFlag>> Flags() const { return {}; }
    virtual CaptureFlag* FindFlag(const CarriedItem*) const { return nullptr; }
    // What the pick-up rule makes of a flag of the game a character takes up.
    enum class FlagRule { Refused, Returned, Take };
    virtual FlagRule PickUpRule(CaptureFlag&, Character&) { return FlagRule::Take; }
    // The character took the flag up or sent it home: what that earns him.
    virtual void ScoreFlagPlay(const CaptureFlag&, const Character&) {}
    // Whether the carrier of the flag stands where he captures it.
    virtual bool IsAtBase(const CaptureFlag&) const { return false; }
    // The character leaves the game with his squad, his inventory deleted next: what he carries
    // for the mode must be taken from him first.
    virtual void CharacterLeaving(Character&) {}
    // A saved game (the host's running game, a restart) has been loaded over the level: its
    // items may have been made anew.
    virtual void OnGameLoaded() {}

    // Players per team 1 to the count (one per squad): the team with the fewest, the lowest number
    // on ties; 0 without teams.
    static int FewestPlayersTeam(const MissionRoster& roster, int teamCount);

    // The score or time limit of the settings is reached (both, when the settings ask for both).
    bool IsLimitReached() const;

    // The HUD texts, as shown for the current frame ("" / empty for none).
    std::string StatusText() const;
    std::vector<std::string> TimerMessages() const;
    // The corner text: the local clock in 12-hour form, or its remark at the hours that have one.
    static std::string ClockText(int hour, int minute);
    // The time left of a time limit as "m:ss", or "Time Expired".
    static std::string TimeLeftText(float secondsLeft);

    float ForcedCycleTime() const { return forcedCycleTime; }
    // The mode's millisecond clock.
    std::uint32_t Now() const;
    std::uint32_t StartTime() const { return startTime; }

    // Milliseconds; empty: the mission's network clock.
    std::function<std::uint32_t()> clock;

protected:
    // What makes Update force a map cycle.
    virtual bool ForcedCycleCondition() const { return ShouldForceMapCycle(); }
    // When the local squad, all of it down, may come back (the networking clock's ms), and
    // whether the host brings it back by itself; false while it stands or none of it will.
    bool LocalRespawnTime(std::uint32_t& due, bool& automatic) const;
    // Lives are counted, and this machine hosts (with two players, when asked) or is a client.
    bool NetworkTest(bool withTwoPlayers) const;
    // Exactly one side has somebody standing or about to respawn.
    bool IsOnlyOneTeamAlive() const;
    // The HUD's countdowns and limits: the timer messages, none while the map changes.
    std::vector<std::string> TimerTexts() const;
    GameRules Rules() const;

    GameModeHost& host;
    MissionRoster& roster;
    MissionLevel& level;
    std::uint32_t startTime = 0;
    std::uint32_t lastUpdateTime = 0;
    int gameType = UndefinedType;
    float forcedCycleTime = 0.0f;
    int counter = 0;
};

// A capture-the-flag game in which this machine plays a soldier: a mode with flags and a character
// under control.
bool IsFlagGameWithLocalPlayer(const GameMode* mode, const Character* controlled);
