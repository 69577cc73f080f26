#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Vector.h"
#include "mission/session/SessionAccess.h"
#include "platform/net/NetTypes.h"

class NetworkServer;

namespace protocol {
class Dispatcher;
struct MessageRow;
}

// Where players and AI squad members are: the handlers of 50/51, 68/69, 139/190 and 191/192 on
// both loops, and the host's relay of player movement to the players near enough to see it.
namespace handlers {

class Shell;

// `shell` names the players whose starts and stops go to the multiplayer log, and tells the host
// which player slots are in use.
void RegisterClientMovement(protocol::Dispatcher& dispatcher, const SessionAccess& mission, Shell& shell);
void RegisterHostMovement(protocol::Dispatcher& dispatcher, NetworkServer& server, const SessionAccess& mission,
                          Shell& shell);

// How far from a moving character its record reaches: the in-game camera's far distance (none
// before a level has a camera) and the row's margin.
float RelayRadius(const protocol::MessageRow& row, const SessionLevel& level);

// Whether one player gets a moving character's record: a player with squads only when one of its
// members is within the radius (then on channel 0); a player without squads (a spectator) always,
// on channel 2.
enum class RelayChoice { Skip, Near, Spectator };
RelayChoice ChooseRelay(bool ownsSquads, const std::vector<Vector3>& members, const Vector3& position, float radius);

// Sends the record to every player in use but the sender whom ChooseRelay lets have it, from the
// running mission's squads.
void RelayByDistance(NetworkServer& server, SessionRoster& roster, const Shell& shell, const std::uint8_t* data,
                     std::size_t length, std::uint16_t sender, platform::net::PacketPriority priority,
                     platform::net::PacketReliability reliability, const Vector3& position, float radius);

} // namespace handlers
