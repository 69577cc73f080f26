/*
 * Registers every game-record handler group on the two dispatchers: client halves go to `client`,
 * host halves to `host`, and every group receives the same links and session access.
 */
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

// Each concern registers its client and host halves in separate calls. Respawn has only a host
// half, and vehicles take both dispatchers in one call.
void RegisterGameRecords(protocol::Dispatcher& client, protocol::Dispatcher& host, const HandlerLinks& links,
                         const SessionAccess& mission, Shell& shell)
{
    RegisterClientCombat(client, links, mission, shell);
    RegisterHostCombat(host, links, mission, shell);
    // Only combat and items are handed the shell; the other groups get links and session access
    // alone.
    RegisterClientItems(client, links, mission, shell);
    RegisterHostItems(host, links, mission, shell);
    RegisterHostRespawn(host, links, mission);
    RegisterClientActions(client, links, mission);
    RegisterHostActions(host, links, mission);
    RegisterClientHostWord(client, links, mission);
    RegisterHostQuestions(host, links, mission);
    RegisterClientSquadOrders(client, links, mission);
    RegisterHostSquadOrders(host, links, mission);
    RegisterClientWorld(client, links, mission);
    RegisterHostWorld(host, links, mission);
    RegisterVehicles(client, host, links, mission);
}

} // namespace handlers
