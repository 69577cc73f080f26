/*
 * Builds the match around references to the session, level, squads, saves and level life it holds
 * for its whole lifetime, and gives the small accessors for role, pause, clock and intermission.
 */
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
bool MissionMatch::IsPaused() const { return paused; }
void MissionMatch::SetPaused(bool value) { paused = value; }

void MissionMatch::LeaveEndedSession()
{
    // Whether a level is loaded is read before EndSession, so the unload follows the state from
    // before the session ended.
    const bool loaded = life.IsLevelLoaded();
    life.EndSession();
    if (loaded)
        life.UnloadLevel();
    life.ReturnToMainMenu();
}

float MissionMatch::GameClock() const { return clock; }
void MissionMatch::SetGameClock(float seconds) { clock = seconds; }

// ScheduleChange never returns 0, so a nonzero change time marks the intermission.
bool MissionMatch::IsIntermission() const { return mapChangeTime != 0; }

int MissionMatch::GetTopScore() const { return squads.Roster().GetTopScore(GetNumTeams()); }
