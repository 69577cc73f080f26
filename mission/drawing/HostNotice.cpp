#include "mission/drawing/HostNotice.h"

#include "app/framework/Application.h"
#include "mission/session/MissionNetwork.h"

void ShowHostNotice(MissionNetwork* network)
{
    if (!network || !network->IsServerActive() || network->IsClientConnected())
        return;
    int players = 0;
    for (int slot = 0; slot < Application::PlayerSlotCount; ++slot)
        players += network->IsPlayerConnected(slot) ? 1 : 0;
    Application::Instance()->ShowMessage(-1, "Dedicated Server\n%d Players Connected", players);
}
