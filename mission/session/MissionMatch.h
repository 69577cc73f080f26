#pragma once

#include "mission/modes/GameRules.h"
#include "mission/session/MapEntry.h"
#include "mission/session/SessionMatch.h"

#include <cstdint>

class LevelLife;
class MissionLevel;
class MissionRoster;
class MissionSquads;
class NetworkGameSaves;

// The mission's match: the settings' rules and limits, the team a player may join, the game
// clock and the pause, the start countdown and the level marked running, the map cycle with its
// intermission and the change to the next map. It keeps the clock, the pause, the start and the
// map cycle itself; it is made with the session, the level's content, the squads and the
// network's saves it works on, and reaches the level's life (load, unload, screen, result)
// through LevelLife.
class MissionMatch : public SessionMatch,
                     public MapEntry {
public:
    // The network's answer while this machine's client has no slot.
    static constexpr std::uint16_t NoOwnSlot = 0xFFFF;
    MissionMatch(MissionSession& session, MissionLevel& level, MissionSquads& squads, NetworkGameSaves& saves,
                 LevelLife& life);
    MissionMatch(const MissionMatch&) = delete;
    MissionMatch& operator=(const MissionMatch&) = delete;

    // --- The session's fields, the pause, and the end of a session the host or the link ended ---
    MissionSession& Session() override;
    NetworkRole Role() const override;
    bool IsPaused() const override;
    void SetPaused(bool paused) override;
    void LeaveEndedSession() override;

    // --- Values of the game settings (outside a network game: no limits, one round, no teams) ---
    // The settings' rules, from the source the program handed down (defaults without one), the
    // team count clamped to the eight teams.
    GameRules Rules() const;
    void SetGameRules(GameRulesSource* source) { gameRules = source; }
    GameRulesSource* RulesSource() const { return gameRules; }
    // The running game's type (0 deathmatch, 1 cooperative); 2 (undefined) for any other value.
    int GetGameType() const;
    int GetSettingsTimeLimit() const;
    int GetScoreLimit() const;
    int GetRoundsPerMap() const;
    int GetNumTeams() const;
    // The best score of the teams in play and of every slot.
    int GetTopScore() const;
    // The score of this machine's connected client's slot; 0 without a connected client or slot.
    int GetLocalScore() const;
    int CanJoinTeamBalanced(int team) const;
    bool CanSelectTeam(int team) const;
    // The team for a joining player (0 without a game mode); the team with the fewest players by
    // the deathmatch rule (255 without a game mode).
    int ChooseTeam() const;
    int GetFewestPlayersTeam() const;
    // The settings' score or time limit is reached.
    bool CanEndMatch() const;
    // The time limit has run out and loses the game by itself: a game without a mode, or the
    // cooperative side against the map. A mode of players against players decides its winner.
    bool TimeLimitLoses() const;

    // --- The clock and the match's start (mission/session/MatchFlow.cpp) ---
    float GameClock() const override;
    void SetGameClock(float seconds) override;
    // The clock moves on by the frame's step of play.
    void AdvanceClock(float seconds) { clock += seconds; }
    std::uint32_t SessionNow() const override;
    // Takes the start countdown's end (session clock; 0 none, one already past none): nobody
    // leaves spectating while it runs, and the game mode hears when none is left.
    void SetStartCountdown(std::uint32_t end) override;
    // The host starts the planning delay before a match on its map (the settings' intermission,
    // at most the longest countdown) and tells the players; nothing elsewhere.
    void StartPlanningCountdown();
    MatchStart& Start() override { return start; }
    const MatchStart& Start() const { return start; }
    // A level load has ended: the level and the mission run; the host tells its players, and
    // that its own player has loaded the level.
    void MarkLevelRunning();
    // The host loaded a saved game in a network game: it pauses, waits until its players have
    // loaded the game ("unpause to start", the pause key starts it) and tells them to load it.
    void WaitForPlayersToLoad();
    // The squads of the players who have not loaded the game the host loaded are removed; the
    // host tells each such player he spectates.
    void RemoveAbsentPlayers();

    // --- The map cycle and its intermission (mission/session/MapCycle.cpp) ---
    // The end of a network map: the result decided, the intermission started (due at once when
    // one runs already); the host tells the clients.
    void OnMapCycle() override;
    bool IsIntermission() const override;
    // The session clock's moment the intermission ends in the next map (0: none), as saved games
    // carry it.
    std::uint32_t MapChangeTime() const { return mapChangeTime; }
    void SetMapChangeTime(std::uint32_t time) { mapChangeTime = time; }
    // The rounds ended on the map since it began, as saved games carry it; SkipRounds makes the
    // next advance of the cycle go on to the next map.
    static constexpr std::int32_t SkipRounds = 255;
    std::int32_t MissionCounter() const { return missionCounter; }
    void SetMissionCounter(std::int32_t counter) { missionCounter = counter; }
    // More than half of the player slots in use are ready (true when none is in use).
    bool HasVoteMajority() const;
    // Flips the slot's ready flag, only during the intermission.
    void ToggleReady(int slot) override;
    void AdvanceMapCycle();
    // The session's part of the frame: a lost connection, the host's end of map and the next map
    // when the intermission is over; true when the frame ends there.
    bool UpdateSession();

    // --- Map changes (mission/session/MapChange.cpp) ---
    // The host's order to change map: the clients are told, then the host changes itself.
    void ServerSendChangeMap(const char* path) override;
    // Hosting, and the players were already ordered to the map at path.
    bool HasAnnouncedMap(const char* path) const override;
    // The change to a map the server ordered (the host's own change too): without a level the
    // path only becomes the mission file; otherwise the level is unloaded and the new one begun.
    void ClientChangeMap(const char* path) override;
    // Reads the path as the mission when it is one (it ends in "s"), makes it the mission file and
    // begins the level; whether a level now runs. Throws the definition's q3DError.
    bool EnterMap(const char* path) override;

private:
    MissionSession& session;
    MissionLevel& level;
    MissionSquads& squads;
    NetworkGameSaves& saves;
    LevelLife& life;
    GameRulesSource* gameRules = nullptr;
    // Seconds of play, for the time limit and the debriefing.
    float clock = 0.0f;
    bool paused = false;
    std::uint32_t mapChangeTime = 0;
    std::int32_t missionCounter = 0;
    MatchStart start;
};
