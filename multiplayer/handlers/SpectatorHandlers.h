#pragma once

#include "mission/session/SessionAccess.h"

namespace protocol {
class Dispatcher;
}

// The host's order that a player spectates for the rest of the game (169).
namespace handlers {

struct HandlerLinks;

// Every machine's client loop, the host's own client too (the host applies its own order when it
// comes back to it): the local player's slot turns spectator, another slot's squads leave; a
// record that names no player slot is refused.
void RegisterClientSpectators(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission);

} // namespace handlers
