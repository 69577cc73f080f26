#pragma once

#include "mission/session/SessionAccess.h"

#include <cstdint>

namespace protocol {
class Dispatcher;
}

// Fighting over the network on both loops: postures (90/91, 92/93, 189), stamina restored
// (175/176), health (71 on clients), damage and hit damage (134/135, 79/80), deaths with their
// scores and kill lines (177/178) and alarms (187/188).
namespace handlers {

struct HandlerLinks;
class Shell;

// The body region of the fatal hit picks the death animation.
int DeathAction(int bodyRegion);

// Whether the record is damage dealt (134/135), which nobody applied before the host passed it
// on: every client applies it, the host's own client included.
bool IsReport(std::uint8_t id);

// `shell` shows the kill lines and the melee bonus, and names the players in them.
void RegisterClientCombat(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission,
                          Shell& shell);
void RegisterHostCombat(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission,
                        Shell& shell);
// The hits and deaths this machine reports, applied by it as they go out (the client loop's
// handlers leave a hosting machine's alone).
void RegisterOwnReports(protocol::Dispatcher& dispatcher, const SessionAccess& mission, Shell& shell);

} // namespace handlers
