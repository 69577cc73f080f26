#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "mission/session/SessionAccess.h"

namespace protocol {
class Dispatcher;
}

// The session's records: the version check of a join (170), the host's end of map (150) and the
// players' ready toggles of the intermission (146).
namespace handlers {

struct HandlerLinks;


// A record from the host to one player slot.
using ToPlayer = std::function<void(const std::uint8_t* data, std::size_t length, std::uint16_t slot)>;

// A client takes the host's version, starts the intermission on the host's word and shows the
// players' ready flags.
void RegisterClientSession(protocol::Dispatcher& dispatcher, const SessionAccess& mission);
// The host answers a join's version question, flips a player's ready flag and tells every player.
void RegisterHostSession(protocol::Dispatcher& dispatcher, const HandlerLinks& links, ToPlayer toPlayer,
                         const SessionAccess& mission);

} // namespace handlers
