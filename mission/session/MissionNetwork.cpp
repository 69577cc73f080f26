#include "mission/session/MissionNetwork.h"

#include "app/framework/Application.h"

int CountConnectedPlayers(MissionNetwork* network)
{
    int players = 0;
    for (int slot = 0; network && slot < Application::PlayerSlotCount; ++slot)
        players += network->IsPlayerConnected(slot) ? 1 : 0;
    return players;
}

bool OwnClientConnected(NetworkRole role, MissionNetwork* network)
{
    // A host plays through its own client too, unless it serves alone.
    return IsRemoteClient(role) || (IsHost(role) && network && network->IsClientConnected());
}
