#pragma once

namespace protocol {
class Dispatcher;
}

// Items and explosives over the network on both loops: the item a character holds (72/73), a
// weapon's ammunition after a reload (96/97), an explosive that went off (100), timed charges
// placed through the host (145) and the host's word that a vehicle is destroyed (185).
namespace handlers {

struct HandlerLinks;

// The longest time a timed charge takes (its timer steps from 0 to 60 s).
inline constexpr float kLongestBombTimer = 60.0f;

void RegisterClientItems(protocol::Dispatcher& dispatcher, const HandlerLinks& links);
void RegisterHostItems(protocol::Dispatcher& dispatcher, const HandlerLinks& links);

} // namespace handlers
