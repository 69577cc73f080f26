#pragma once

#include "mission/session/SessionAccess.h"

namespace protocol {
class Dispatcher;
}

// A defeated squad's request to respawn (138), taken by the host from the squad's own player; the
// clients are told of each soldier it brought back (81).
namespace handlers {

struct HandlerLinks;

void RegisterHostRespawn(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission);

} // namespace handlers
