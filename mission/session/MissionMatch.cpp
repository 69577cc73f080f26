#include "mission/session/MissionMatch.h"

#include "app/framework/Application.h"
#include "mission/MissionState.h"
#include "mission/modes/GameMode.h"

MissionMatch::MissionMatch(MissionState& mission) : mission(mission) {}

MissionSession& MissionMatch::Session() { return mission.session; }
NetworkRole MissionMatch::Role() const { return mission.session.Role(); }
bool MissionMatch::IsLevelLoaded() const { return mission.IsLevelLoaded(); }
bool MissionMatch::IsLevelPresent() const { return mission.IsLevelPresent(); }
bool MissionMatch::IsLevelRunning() const { return mission.IsLevelRunning(); }
bool MissionMatch::IsPaused() const { return mission.IsPaused(); }
void MissionMatch::SetPaused(bool paused) { mission.SetPaused(paused); }
void MissionMatch::BeginLevel() { mission.BeginLevel(); }
void MissionMatch::UnloadLevel() { mission.UnloadLevel(); }
int MissionMatch::GetMissionResult() const { return mission.GetMissionResult(); }
void MissionMatch::SetMissionResult(int code) { mission.SetMissionResult(code); }
GameMode* MissionMatch::Mode() const { return mission.gameMode.get(); }
MissionNetwork* MissionMatch::GetNetwork() const { return mission.GetNetwork(); }
void MissionMatch::ApplyServerSettings() { mission.ApplyServerSettings(); }

bool MissionMatch::IsCurrentScreen() const
{
    return Application::Instance()->GetState() == &mission;
}

void MissionMatch::ShowMission()
{
    Application::Instance()->SetState(&mission);
}

void MissionMatch::LeaveEndedSession()
{
    const bool loaded = mission.IsLevelLoaded();
    mission.EndSession();
    if (loaded)
        mission.UnloadLevel();
    if (mission.hooks.returnToMainMenu)
        mission.hooks.returnToMainMenu();
}

float MissionMatch::GameClock() const { return mission.level.gameClock; }
void MissionMatch::SetGameClock(float seconds) { mission.level.gameClock = seconds; }

bool MissionMatch::IsIntermission() const { return mission.saveFields.mapChangeTime != 0; }

int MissionMatch::GetTopScore() const { return mission.roster.GetTopScore(GetNumTeams()); }
