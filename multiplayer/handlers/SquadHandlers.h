#pragma once

#include "mission/session/SessionAccess.h"

namespace protocol {
class Dispatcher;
}

// Squad orders over the network on both loops: attack a target (48/128), hold position
// (104/105), hold fire (106/107), fire at will (108/109) and follow (110/111); and a player's
// squads removed (126/127).
namespace handlers {

struct HandlerLinks;

void RegisterClientSquadOrders(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission);
void RegisterHostSquadOrders(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission);

} // namespace handlers
