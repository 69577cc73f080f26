#pragma once

#include "mission/session/SessionAccess.h"

namespace protocol {
class Dispatcher;
}

namespace handlers {

struct HandlerLinks;
class Shell;

// Every handler of the game's records by concern (combat, items and explosives, squad orders, the
// map's things),
// on a client's loop and on the host's. `shell` shows what they show the player.
void RegisterGameRecords(protocol::Dispatcher& client, protocol::Dispatcher& host, const HandlerLinks& links,
                         const SessionAccess& mission, Shell& shell);

} // namespace handlers
