#include "mission/session/SessionRules.h"

#include "mission/input/MissionControls.h"
#include "mission/modes/GameMode.h"
#include "mission/rules/MissionSquads.h"
#include "mission/rules/SquadsHost.h"
#include "mission/session/MissionMatch.h"
#include "mission/session/MissionVotes.h"

void SessionRules::Update()
{
    if (host.Mode()) {
        // The item panel stays shut through the intermission.
        if (match.IsIntermission())
            controls.pendingItemDisplayTime = 0;
        // Nobody comes back while the map ends or the next match counts down.
        if (host.CanSave()) {
            squads.ProcessRespawnRequests();
            squads.RespawnDueCharacters();
        }
    }
    voting.UpdateVotes();
}
