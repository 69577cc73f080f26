#pragma once

#include <cstdint>

class CarriedItem;
class Character;
class MissionRoster;
class Player;
class Squad;
struct SquadSetup;

// The players' squads, teams and scores as the network's records change them. The roster's own
// fields (squads, teams, the score table) are reached through Roster(); what also moves the level
// (squads made, removed, respawned, changing team) goes through the mission.
class SessionRoster {
public:
    virtual ~SessionRoster() = default;

    virtual MissionRoster& Roster() = 0;
    virtual Squad* FindSquadOf(const Character* character) const = 0;

    // --- Teams ---
    virtual bool CanSelectTeam(int team) const = 0;
    // The team for a joining player.
    virtual int ChooseTeam() const = 0;
    virtual void SetTeam(int team, Squad* squad, bool alsoLocal, int slot) = 0;

    // --- Squads of the player slots ---
    virtual Squad* AddRemoteSquad(bool local, const SquadSetup& setup, int slot, const std::uint16_t* ids,
                                  int idCount) = 0;
    // Removes and deletes the squads whose leader belongs to the slot.
    virtual void RemovePlayerSquads(int slot) = 0;
    virtual void ReassignPlayerSlot(int oldSlot, int newSlot, int memberIndex, bool makeLocal) = 0;
    virtual bool IsSquadDefeated(const Squad* squad) const = 0;
    virtual bool IsRespawnWaitOver(const Squad* squad) const = 0;
    virtual void RespawnSquad(Squad* squad) = 0;
    virtual bool RespawnCharacter(Character* character, bool tellNetwork, bool force) = 0;
    virtual void EquipFromSetup(Player* soldier, const SquadSetup& setup, int member) = 0;
    virtual bool PickUpFlag(CarriedItem* item, Character* character, bool testOnly) = 0;
    // The slots the host made spectate for the rest of the game.
    virtual bool IsForcedSpectator(int slot) const = 0;
    virtual void ApplyForcedSpectator(int slot, bool local) = 0;

    // --- Scores (slot -1 changes nothing) ---
    virtual void ResetPlayerScore(int slot) = 0;
    virtual void AddKill(int slot, int team) = 0;
    virtual void AddScore(int slot, int team) = 0;
    virtual void AddDeath(int slot) = 0;
    virtual void PenalizeScore(int slot) = 0;
    virtual void DecrementScore(int slot) = 0;
    virtual int AddPointsPerOpponent(int slot, int team) = 0;
};
