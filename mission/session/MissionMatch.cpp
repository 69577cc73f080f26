#include "mission/session/MissionMatch.h"

#include "mission/rules/MissionRoster.h"
#include "mission/rules/MissionSquads.h"
#include "mission/session/LevelLife.h"
#include "mission/session/MissionSession.h"

MissionMatch::MissionMatch(MissionSession& session, MissionLevel& level, MissionSquads& squads, NetworkGameSaves& saves,
                           LevelLife& life)
    : session(session), level(level), squads(squads), saves(saves), life(life)
{
}

MissionSession& MissionMatch::Session() { return session; }
NetworkRole MissionMatch::Role() const { return session.Role(); }
bool MissionMatch::IsLevelLoaded() const { return life.IsLevelLoaded(); }
bool MissionMatch::IsLevelPresent() const { return life.IsLevelPresent(); }
bool MissionMatch::IsLevelRunning() const { return life.IsLevelRunning(); }
bool MissionMatch::IsPaused() const { return paused; }
void MissionMatch::SetPaused(bool value) { paused = value; }
void MissionMatch::BeginLevel() { life.BeginLevel(); }
void MissionMatch::UnloadLevel() { life.UnloadLevel(); }
int MissionMatch::GetMissionResult() const { return life.GetMissionResult(); }
void MissionMatch::SetMissionResult(int code) { life.SetMissionResult(code); }
GameMode* MissionMatch::Mode() const { return life.Mode(); }
MissionNetwork* MissionMatch::GetNetwork() const { return life.GetNetwork(); }
void MissionMatch::ApplyServerSettings() { life.ApplyServerSettings(); }
bool MissionMatch::IsCurrentScreen() const { return life.IsCurrentScreen(); }
void MissionMatch::ShowMission() { life.ShowMission(); }

void MissionMatch::LeaveEndedSession()
{
    const bool loaded = life.IsLevelLoaded();
    life.EndSession();
    if (loaded)
        life.UnloadLevel();
    life.ReturnToMainMenu();
}

float MissionMatch::GameClock() const { return clock; }
void MissionMatch::SetGameClock(float seconds) { clock = seconds; }

bool MissionMatch::IsIntermission() const { return mapChangeTime != 0; }

int MissionMatch::GetTopScore() const { return squads.Roster().GetTopScore(GetNumTeams()); }
