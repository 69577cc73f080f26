#pragma once

#include "mission/session/SessionAccess.h"

namespace protocol {
class Dispatcher;
}

// Items and explosives over the network on both loops: the item a character holds (72/73), an
// item used, its secondary use and the end of its use (74/75, 193/194, 76/77), a weapon's
// ammunition after a reload (96/97), a grenade thrown (136/137), an explosive that went off (100),
// timed charges placed through the host (145), and an item dropped by a player or the host's word
// that a vehicle is destroyed (185).
namespace handlers {

struct HandlerLinks;
class Shell;

// The longest time a timed charge takes (its timer steps from 0 to 60 s).
inline constexpr float kLongestBombTimer = 60.0f;
// The longest a thrown grenade was held (it leaves the hand by itself well before).
inline constexpr float kLongestHold = 60.0f;
// The fastest view turn a record may carry, in radians a second.
inline constexpr float kFastestTurn = 100.0f;

// `shell` names the players whose item uses go to the multiplayer log.
void RegisterClientItems(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission,
                         Shell& shell);
void RegisterHostItems(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission,
                       Shell& shell);

} // namespace handlers
