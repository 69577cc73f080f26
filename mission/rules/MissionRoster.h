#pragma once

#include "mission/rules/Squad.h"
#include "mission/rules/SquadSetup.h"
#include "mission/rules/SquadStatistics.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Character;
struct GameRules;

// The squads of the mission and what is counted for them: the local squad and the character under
// control, the teams, the score table and its counters, and the orders' targets.
class MissionRoster {
public:
    static constexpr int ScoreTableSize = 208;
    static constexpr int TeamCount = 8;

    MissionRoster();
    ~MissionRoster();
    MissionRoster(const MissionRoster&) = delete;
    MissionRoster& operator=(const MissionRoster&) = delete;

    // Every squad of the mission, the local one among them.
    std::vector<std::unique_ptr<Squad>> squads;
    Squad* localSquad = nullptr; // one of squads
    Character* controlledCharacter = nullptr;
    // The squads as the AI sees them: one member list per squad, the local squad first; refreshed
    // when asked.
    std::vector<std::vector<Character*>> squadMembers;
    SquadSetup localSetup;
    std::uint8_t squad = 0;
    std::uint8_t localTeam = 0;
    bool spectating = false;
    bool joinRequested = false;
    // The spectator's state (mission/spectators): the host made him spectate, and when he began
    // to (the respawn wait's clock), which times his way back in.
    bool spectatorForced = false;
    // Every slot the host made spectate, this machine's own too: no squad for the rest of the game.
    static constexpr int PlayerSlots = 32;
    bool forcedSpectators[PlayerSlots] = {};
    std::uint32_t spectatingSince = 0;
    // The local player has had a squad on this map: the spectator's opening countdown is for a
    // player who has not played yet. Set when his squad is first made; a map change and the
    // level's end clear it.
    bool firstSpawned = false;
    // The local player has had the tank's mouse controls explained: the hint shows once a program
    // run, whichever tank and level.
    bool tankHintShown = false;
    // Squads (object identifiers) whose respawn the local player asked for before it was due.
    std::vector<std::uint16_t> respawnRequests;
    // The score table holds per slot (32) score, deaths and kills, then team 1 to 8.
    std::uint8_t scoreTable[ScoreTableSize] = {};
    std::uint8_t teams[32] = {};
    // The mission's two friendly-fire flags: everybody hostile (the options' "Friendly Fire" in a
    // game played alone) and friendly area damage (explosions hurt friends too).
    bool everyoneHostile = false;
    float gameFlagTime = 1500.0f;
    bool areaDamage = true;
    // What a network game's settings say of friendly fire, taken once a frame
    // (ReadFriendlyFireSettings): the hostility question comes too often to read the record each
    // time. Guns hurt team mates; explosions may (off, they spare them whatever the flag above).
    bool settingsFriendlyFire = false;
    bool settingsAreaDamage = true;
    // The ring of characters the player's orders picked (their object identifiers), and the
    // entry picked again last (-1: none yet).
    std::vector<std::int16_t> orderTargets;
    int currentOrderTarget = -1;
    // The local squad's per-member counters of the level last loaded.
    SquadStatistics statistics;
    // Random numbers of the spawn spread, -1 to 1; empty: the C library's.
    std::function<float()> spawnRandom;

    // A character an order picked: the controlled soldier is marked; one already in the ring
    // becomes its current entry, another joins the ring.
    void SelectOrderTarget(Character* character);

    // Takes the friendly-fire rules of a network game's settings (none outside one) for the
    // hostility and explosion questions until the next call: each frame, at a level's load and
    // when a client takes over its host's settings.
    void ReadFriendlyFireSettings(const GameRules& rules);

    // The squad the character is in, null when none.
    Squad* FindSquadOf(const Character* character) const;
    int CountSquadsPerTeam(int team) const;
    // Per team 1 to 8 (counter 0 to 7) the players' squads that still stand: the leader is a
    // player's soldier and a member in play (not an ally of the map) is alive or has lives left.
    void CountLivingPlayerSquadsPerTeam(int (&counts)[TeamCount]) const;
    // The members of every squad of another team as they stand: with the allies who joined them.
    int CountPlayersNotInTeam(int team) const;
    // Team 0 "MIA soldiers", 1 to 8 the companies; any other number an empty name.
    static const char* GetTeamName(int team);

    // --- Scores: per slot (32) score, deaths and kills, then team 1 to 8; slot -1 changes nothing ---
    int GetScore(int slot) const;
    int GetDeaths(int slot) const;
    int GetKills(int slot) const;
    int GetTeamScore(int team) const;
    // The best score of the first teamCount teams and of every slot.
    int GetTopScore(int teamCount) const;
    void AddKill(int slot, int team);
    void AddScore(int slot, int team);
    void AddDeath(int slot);
    void PenalizeScore(int slot);
    void DecrementScore(int slot);
    void ResetPlayerScore(int slot);
    // A captured flag: 10 a player of the other teams (team 0: of every squad), at most 50.
    void AddCaptureScore(int slot, int team);
    // 3 a player of the other teams, at most 15; the points given.
    int AddPointsPerOpponent(int slot, int team);
    void SubtractPointsPerOpponent(int slot, int team);
    // The counters of one slot moved onto another, the old one's cleared.
    void MoveSlotScores(int oldSlot, int newSlot);
};
