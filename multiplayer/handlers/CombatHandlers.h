#pragma once

#include "mission/session/SessionAccess.h"

namespace protocol {
class Dispatcher;
}

// Fighting over the network on both loops: postures (90/91, 92/93, 189), stamina restored
// (175/176), health (71 on clients), damage and hit damage (134/135, 79/80), deaths with their
// scores and kill lines (177/178) and alarms (187/188).
namespace handlers {

struct HandlerLinks;

// The body region of the fatal hit picks the death animation.
int DeathAction(int bodyRegion);

void RegisterClientCombat(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission);
void RegisterHostCombat(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission);

} // namespace handlers
