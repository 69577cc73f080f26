#pragma once

namespace protocol {
class Dispatcher;
}

// Driven vehicles over the network on both loops: the driver's state when his controls change
// (121/122), the periodic state (119/120) and a tank's turret aim (123/124).
namespace handlers {

struct HandlerLinks;

void RegisterClientVehicles(protocol::Dispatcher& dispatcher, const HandlerLinks& links);
void RegisterHostVehicles(protocol::Dispatcher& dispatcher, const HandlerLinks& links);
// Both loops' handlers at once.
void RegisterVehicles(protocol::Dispatcher& client, protocol::Dispatcher& host, const HandlerLinks& links);

} // namespace handlers
