// The squads' part of the mission: what the network's records ask of the roster and the teams.
// Building, spawning and removing squads is in SquadSpawning.cpp, respawn requests in
// RespawnRequests.cpp.
#include "mission/rules/MissionSquads.h"

#include "characters/player/Player.h"
#include "mission/rules/MissionRoster.h"
#include "mission/rules/SquadsHost.h"
#include "mission/session/MissionMatch.h"
#include "mission/spectators/Spectators.h"

MissionSquads::MissionSquads(MissionRoster& roster, MissionLevel& level, MissionSession& session, MissionMatch& match,
                             MissionHud& hud, MissionAudio& audio, SquadsHost& host)
    : roster(roster), level(level), session(session), match(match), hud(hud), audio(audio), host(host)
{
}

MissionRoster& MissionSquads::Roster() { return roster; }

Squad* MissionSquads::FindSquadOf(const Character* character) const { return roster.FindSquadOf(character); }

bool MissionSquads::CanSelectTeam(int team) const { return match.CanSelectTeam(team); }

int MissionSquads::ChooseTeam() const { return match.ChooseTeam(); }

void MissionSquads::ResetPlayerScore(int slot) { roster.ResetPlayerScore(slot); }

void MissionSquads::AddKill(int slot, int team) { roster.AddKill(slot, team); }

void MissionSquads::AddScore(int slot, int team) { roster.AddScore(slot, team); }

void MissionSquads::AddDeath(int slot) { roster.AddDeath(slot); }

void MissionSquads::PenalizeScore(int slot) { roster.PenalizeScore(slot); }

void MissionSquads::DecrementScore(int slot) { roster.DecrementScore(slot); }

int MissionSquads::AddPointsPerOpponent(int slot, int team) { return roster.AddPointsPerOpponent(slot, team); }

bool MissionSquads::IsForcedSpectator(int slot) const { return spectators::IsForcedSpectator(roster, slot); }

void MissionSquads::ApplyForcedSpectator(int slot, bool local) { spectators::ApplyForcedSpectator(roster, *this, host.Mode(), slot, local); }

void MissionSquads::ReassignPlayerSlot(int oldSlot, int newSlot, int memberIndex, bool makeLocal)
{
    if (memberIndex != -1) {
        Squad* owned = nullptr;
        for (std::size_t i = 0; !owned && i < roster.squads.size(); ++i)
            if (roster.squads[i] && roster.squads[i]->playerSlot == oldSlot)
                owned = roster.squads[i].get();
        if (owned) {
            owned->playerSlot = newSlot;
            // Each member answers to the new slot too: flag points, lives, hostility and the check
            // that a newcomer's slot is free go by the member's own number.
            for (int i = 0; i < owned->GetMemberCount(); ++i)
                if (Player* member = owned->GetMember(i))
                    member->squadNumber = std::int16_t(newSlot);
            if (makeLocal) {
                roster.localSquad = owned;
                if (Player* member = owned->GetMember(memberIndex))
                    TakeControl(member);
            }
        }
    }
    roster.MoveSlotScores(oldSlot, newSlot);
}
