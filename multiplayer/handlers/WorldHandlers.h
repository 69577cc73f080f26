#pragma once

#include "mission/session/SessionAccess.h"

namespace protocol {
class Dispatcher;
}

// The map's things over the network on both loops: trigger states (152/153), doors (82/83) and
// destroyable objects destroyed (116/117).
namespace handlers {

struct HandlerLinks;

void RegisterClientWorld(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission);
void RegisterHostWorld(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission);

} // namespace handlers
