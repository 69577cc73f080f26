/*
 * Posts the connected-player count as a message, but only while this machine serves without a
 * client of its own connected.
 */
#include "mission/drawing/HostNotice.h"

#include "app/framework/Application.h"
#include "mission/session/MissionNetwork.h"

void ShowHostNotice(MissionNetwork* network)
{
    if (!network || !network->IsServerActive() || network->IsClientConnected())
        return;
    Application::Instance()->ShowMessage(-1, "Dedicated Server\n%d Players Connected", CountConnectedPlayers(network));
}
