#include "multiplayer/handlers/GameRecordHandlers.h"

#include "multiplayer/handlers/ActionHandlers.h"
#include "multiplayer/handlers/CombatHandlers.h"
#include "multiplayer/handlers/HostWordHandlers.h"
#include "multiplayer/handlers/ItemHandlers.h"
#include "multiplayer/handlers/RespawnHandlers.h"
#include "multiplayer/handlers/SquadHandlers.h"
#include "multiplayer/handlers/VehicleHandlers.h"
#include "multiplayer/handlers/WorldHandlers.h"

namespace handlers {

void RegisterGameRecords(protocol::Dispatcher& client, protocol::Dispatcher& host, const HandlerLinks& links)
{
    RegisterClientCombat(client, links);
    RegisterHostCombat(host, links);
    RegisterClientItems(client, links);
    RegisterHostItems(host, links);
    RegisterHostRespawn(host, links);
    RegisterClientActions(client, links);
    RegisterHostActions(host, links);
    RegisterClientHostWord(client, links);
    RegisterHostQuestions(host, links);
    RegisterClientSquadOrders(client, links);
    RegisterHostSquadOrders(host, links);
    RegisterClientWorld(client, links);
    RegisterHostWorld(host, links);
    RegisterVehicles(client, host, links);
}

} // namespace handlers
