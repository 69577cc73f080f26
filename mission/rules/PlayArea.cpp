#include "mission/rules/PlayArea.h"

#include "characters/body/Character.h"
#include "engine/core/EngineLog.h"
#include "engine/filesystem/PackFile.h"
#include "mission/MissionLinks.h"
#include "mission/drawing/Hud.h"
#include "mission/files/AreaFile.h"
#include "mission/loading/MissionLevel.h"
#include "mission/rules/MissionRoster.h"
#include "mission/services/CampaignLink.h"
#include "mission/session/MissionSession.h"

#include <string>

// A campaign's battle map, and every landing zone, is left over the edges of its play rectangle,
// which the file beside its mission gives; without that file the rectangle keeps its defaults.
void PlayArea::LoadRectangle(int runningCampaignKind)
{
    if (runningCampaignKind != 1 && session.campaignMissionKind != 2)
        return;
    const std::string path = AreaFilePath(session.missionFile);
    PackFileHandle file(PackFileOpen(path.c_str(), "rt"));
    if (!file) {
        LogToEngine("Can't load %s.  Using defaults.", path.c_str());
        return;
    }
    ReadAreaFile(file.get(), path.c_str(), level.playRectangle);
}

const char* PlayArea::EdgeWarning() const
{
    // The map's edge is a campaign mission's way out.
    const Character* controlled = roster.controlledCharacter;
    if (!controlled || session.IsNetworkGame() || !(links.campaign && links.campaign->IsActive()) || level.exitZones[0])
        return nullptr;
    return Hud::EdgeWarning(controlled->position.x, controlled->position.z, level.playRectangle);
}
