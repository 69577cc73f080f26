#pragma once

#include "mission/session/SessionRoster.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class CarriedItem;
class Character;
class MissionAudio;
class MissionHud;
class MissionLevel;
class MissionMatch;
class MissionRoster;
class MissionSession;
class Player;
class Squad;
class SquadsHost;
struct Matrix3;
struct SquadSetup;
struct Vector3;

// The mission's squads in its level: made from their set-up, placed, spawned and respawned,
// changing team and slot, removed; and what the network's records ask of them. The roster keeps
// the squads and the scores; this part moves them in the level, with the session's role, the
// match's teams, the HUD's displays and the pick-up sounds, and asks the rest of the mission
// through its host.
class MissionSquads : public SessionRoster {
public:
    MissionSquads(MissionRoster& roster, MissionLevel& level, MissionSession& session, MissionMatch& match,
                  MissionHud& hud, MissionAudio& audio, SquadsHost& host);
    MissionSquads(const MissionSquads&) = delete;
    MissionSquads& operator=(const MissionSquads&) = delete;

    // --- The roster and its counters, and the teams the match's rules allow ---
    MissionRoster& Roster() override;
    Squad* FindSquadOf(const Character* character) const override;
    bool CanSelectTeam(int team) const override;
    int ChooseTeam() const override;
    void ResetPlayerScore(int slot) override;
    void AddKill(int slot, int team) override;
    void AddScore(int slot, int team) override;
    void AddDeath(int slot) override;
    void PenalizeScore(int slot) override;
    void DecrementScore(int slot) override;
    int AddPointsPerOpponent(int slot, int team) override;
    // The slots the host made spectate for the rest of the game.
    bool IsForcedSpectator(int slot) const override;
    void ApplyForcedSpectator(int slot, bool local) override;

    // Spawn type: 11 the start point, 12 any multistart point, 13 near the last completed primary
    // objective, else a team code. A single game always starts at the map's start point. False
    // when no multistart point qualifies.
    enum SpawnType { SpawnAtStart = 11, SpawnAtAnyMultistart = 12, SpawnNearObjective = 13 };

    // The host brings back every character with lives left whose respawn time has come, while the
    // game runs without a result and its mode lets characters respawn.
    void RespawnDueCharacters();
    // The dead local player's fire in a network game: the squad's respawn is asked of the host once
    // its wait is over, else remembered for ProcessRespawnRequests.
    void RequestRespawn();
    // The same fire answered at once when the wait is over: a squad that may respawn first offers
    // the player the model he chose since (reenter answers true when he comes back in it), else
    // its respawn is asked; a squad that may not is told why. Before the wait is over the request
    // is remembered.
    void AnswerRespawnFire(const std::function<bool()>& reenter);
    // Asks for the remembered respawns whose wait is over; a squad that is gone is forgotten, one
    // that fights again keeps waiting.
    void ProcessRespawnRequests();
    void RememberRespawnRequest();
    // "Respawning" and the request to the host when the squad may respawn, else why it may not.
    void AnswerRespawn(Squad& squad);
    // Every member's respawn time (milliseconds of the mode's clock) has come.
    bool IsRespawnWaitOver(const Squad* squad) const override;
    // The slot's squad and its score counters handed to another slot.
    void ReassignPlayerSlot(int oldSlot, int newSlot, int memberIndex, bool makeLocal) override;
    // A squad of a player slot made from its network description; member i takes identifier
    // ids[i] (none given: the members keep their own). A local squad comes under control.
    Squad* AddRemoteSquad(bool local, const SquadSetup& setup, int slot, const std::uint16_t* ids,
                          int idCount) override;
    // A squad of Player soldiers from the set-up (member type bytes, item names, team); without
    // the networked flag it becomes the local squad. Members get the models of the mission's
    // soldiers, their items (unknown names are logged and skipped) and a knife; member 0 leads a
    // "Wedge" formation the others join. Throws q3DError without that formation.
    Squad* CreateSquad(bool networked, const SquadSetup& setup, bool create);
    // CreateSquad, the squad placed with its leader 4 above the ground under the point and the
    // others at their formation places, all facing the orientation.
    Squad* AddSquad(const SquadSetup& setup, const Vector3& at, const Matrix3& orientation, bool networked = false);
    // Null when a squad already has a member of that slot; else the squad of that slot and team.
    Squad* CreatePlayerSquad(bool local, const SquadSetup& setup, int slot);
    // Removes and deletes the squads whose leader belongs to the slot (-1: the single-player squad).
    void RemovePlayerSquads(int slot) override;
    void RemoveLocalSquad();
    int GetSquadSize(const Squad* squad = nullptr) const;
    Player* GetSquadMember(int index, const Squad* squad = nullptr) const;
    int CountLivingMembers(const Squad* squad) const;
    bool IsSquadDefeated(const Squad* squad) const override;
    bool IsSquadReadyToRespawn(const Squad* squad = nullptr) const;
    int GetSquadLives(int slot) const;
    Player* FindNearestSquadMember(const Vector3& point, float* distanceSquared) const;
    void SetTeam(int team, Squad* squad, bool alsoLocal, int slot) override;
    bool FindSpawnPoint(Vector3& position, int type);
    // Where the first target's trigger of the last completed primary objective stands; the map
    // object of an "enemy", "ally" or "animal" nearest to a point. False for none.
    bool LastCompletedObjectivePoint(Vector3& point) const;
    bool NearestCharacterMarker(const Vector3& point, Vector3& marker) const;
    // The team code of a "multistart" line: "team1" to "team8" 1 to 8, "mis1" 9, "mis2" 10, else 0.
    static int MultistartTeamCode(const char* line);
    bool GetSpawnPoint(Vector3& position, int team);
    bool RespawnCharacter(Character* character, bool tellNetwork, bool force) override;
    void RespawnSquad(Squad* squad) override;
    // The items of the set-up's member (and a knife) that the soldier does not carry yet.
    void EquipFromSetup(Player* soldier, const SquadSetup& setup, int member) override;
    // Moves the character off others standing within 3 units (at most 50 tries), then fits it to
    // the level.
    void SpreadSpawn(Character* character);
    void AdjustSpawnPosition(Vector3& position);
    // Whether the character may take the item, and the taking: magazines from a weapon it already
    // carries, at most eight items, a first or second weapon in place of the one in its slot.
    // With testOnly, a client of a game it does not host gets the answer and nothing changes.
    bool PickUpFlag(CarriedItem* item, Character* character, bool testOnly) override;
    // The squad's members taken out of the level and deleted (a joined ally only let go).
    void DeleteSquadMembers(Squad* squad);
    // Takes the squad at the index out of the game, its members deleted.
    void RemoveSquadAt(std::size_t index);
    void RemoveAllSquads();
    // The member comes under the local player's control.
    void TakeControl(Character* member);

private:
    MissionRoster& roster;
    MissionLevel& level;
    MissionSession& session;
    MissionMatch& match;
    MissionHud& hud;
    MissionAudio& audio;
    SquadsHost& host;
};
