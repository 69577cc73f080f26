#pragma once

namespace protocol {
class Dispatcher;
}

// A defeated squad's request to respawn (138), taken by the host from the squad's own player.
namespace handlers {

void RegisterHostRespawn(protocol::Dispatcher& dispatcher);

} // namespace handlers
