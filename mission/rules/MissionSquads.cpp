// The squads' part of the mission: what the network's records ask of the roster and the teams.
// Building, spawning and removing squads is in SquadSpawning.cpp, respawn requests in
// RespawnRequests.cpp.
#include "mission/rules/MissionSquads.h"

#include "mission/MissionState.h"
#include "mission/spectators/Spectators.h"

MissionSquads::MissionSquads(MissionState& mission) : mission(mission) {}

MissionRoster& MissionSquads::Roster() { return mission.roster; }

Squad* MissionSquads::FindSquadOf(const Character* character) const { return mission.roster.FindSquadOf(character); }

bool MissionSquads::CanSelectTeam(int team) const { return mission.match.CanSelectTeam(team); }

int MissionSquads::ChooseTeam() const { return mission.match.ChooseTeam(); }

void MissionSquads::ResetPlayerScore(int slot) { mission.roster.ResetPlayerScore(slot); }

void MissionSquads::AddKill(int slot, int team) { mission.roster.AddKill(slot, team); }

void MissionSquads::AddScore(int slot, int team) { mission.roster.AddScore(slot, team); }

void MissionSquads::AddDeath(int slot) { mission.roster.AddDeath(slot); }

void MissionSquads::PenalizeScore(int slot) { mission.roster.PenalizeScore(slot); }

void MissionSquads::DecrementScore(int slot) { mission.roster.DecrementScore(slot); }

int MissionSquads::AddPointsPerOpponent(int slot, int team) { return mission.roster.AddPointsPerOpponent(slot, team); }

bool MissionSquads::IsForcedSpectator(int slot) const { return spectators::IsForcedSpectator(mission.roster, slot); }

void MissionSquads::ApplyForcedSpectator(int slot, bool local) { spectators::ApplyForcedSpectator(mission.roster, *this, mission.gameMode.get(), slot, local); }
