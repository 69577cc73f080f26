#include "menus/common/NetworkMapEntry.h"

#include "app/framework/Application.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "menus/front/MainMenu.h"
#include "mission/RunningMission.h"
#include "mission/loading/LevelSetup.h"
#include "mission/session/MapEntry.h"
#include "multiplayer/NetworkClient.h"

#include <string>

bool WaitingForHostToStart(const RunningMission& mission)
{
    return NetworkClient::IsConnected() && !IsHost(mission.Role()) && !mission.MissionFile()[0];
}

bool EnterNetworkMap(const ScreenContext& context)
{
    Application& application = context.application;
    RunningMission& mission = context.mission.running;
    MapEntry& maps = context.mission.maps;
    const std::string map = mission.MissionFile();
    if (map.empty())
        return false;
    try {
        // The map cycle ordered the players to it already; a start from the host screen has not.
        if (IsHost(mission.Role()) && !maps.HasAnnouncedMap(map.c_str()))
            maps.ServerSendChangeMap(map.c_str());
        if (maps.EnterMap(map.c_str())) {
            application.SetState(&context.mission.screen);
            return true;
        }
    } catch (const q3DError& error) {
        application.ShowMessageText(8000, error.GetText());
    }
    // A failed download has ended the session already; a map that does not load ends it here.
    if (mission.IsNetworkGame()) {
        LogToEngine("Can't enter the network game's map %s", map.c_str());
        context.mission.setup.EndSession();
        context.flow.GoTo(ScreenId::MainMenu);
    }
    return false;
}
