#pragma once

#include "mission/session/SessionAccess.h"

namespace protocol {
class Dispatcher;
}

namespace handlers {

struct HandlerLinks;

// What a player's soldiers do with the world and their squad: respawn, vehicles entered and
// left, flags taken and captured, doors used, items drawn, control switched, formations and
// move orders.
void RegisterClientActions(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission);
void RegisterHostActions(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission);

} // namespace handlers
