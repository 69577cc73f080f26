#include "mission/session/MissionNetwork.h"

#include "app/framework/Application.h"

int CountConnectedPlayers(MissionNetwork* network)
{
    int players = 0;
    for (int slot = 0; network && slot < Application::PlayerSlotCount; ++slot)
        players += network->IsPlayerConnected(slot) ? 1 : 0;
    return players;
}
