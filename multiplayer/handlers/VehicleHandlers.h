#pragma once

#include "mission/session/SessionAccess.h"

namespace protocol {
class Dispatcher;
}

// Driven vehicles over the network on both loops: the driver's state when his controls change
// (121/122), the periodic state (119/120) and a tank's turret aim (123/124).
namespace handlers {

struct HandlerLinks;

void RegisterClientVehicles(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission);
void RegisterHostVehicles(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission);
// Both loops' handlers at once.
void RegisterVehicles(protocol::Dispatcher& client, protocol::Dispatcher& host, const HandlerLinks& links,
                      const SessionAccess& mission);

} // namespace handlers
