#include "menus/common/NetworkMapEntry.h"

#include "app/framework/Application.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "menus/front/MainMenu.h"
#include "mission/MissionState.h"
#include "multiplayer/NetworkClient.h"

#include <string>

bool WaitingForHostToStart()
{
    const MissionState* mission = MissionState::Instance();
    return NetworkClient::IsConnected() && !IsHost(mission->Role()) && !mission->MissionFile()[0];
}

bool EnterNetworkMap(Application& application, ScreenFlow& flow)
{
    MissionState* mission = MissionState::Instance();
    const std::string map = mission->MissionFile();
    if (map.empty())
        return false;
    try {
        // The map cycle ordered the players to it already; a start from the host screen has not.
        if (IsHost(mission->Role()) && !mission->match.HasAnnouncedMap(map.c_str()))
            mission->match.ServerSendChangeMap(map.c_str());
        if (mission->match.EnterMap(map.c_str())) {
            application.SetState(mission);
            return true;
        }
    } catch (const q3DError& error) {
        application.ShowMessageText(8000, error.GetText());
    }
    // A failed download has ended the session already; a map that does not load ends it here.
    if (mission->IsNetworkGame()) {
        LogToEngine("Can't enter the network game's map %s", map.c_str());
        mission->EndSession();
        flow.GoTo(ScreenId::MainMenu);
    }
    return false;
}
