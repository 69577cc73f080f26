#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mission/rules/SquadSetup.h"

class NetworkClient;
class NetworkServer;
class Squad;

namespace protocol {
class Dispatcher;
}

// The players' squads: a player's request for its squad (57/58) on the host, and the squads the
// host made (56, and 59 for the player's own) on the clients, so that every player's characters
// exist on every machine under the same identifiers.
namespace handlers {

// What 56 and 59 carry after the identifier: the owner's slot (uint16), the squad's set-up as the
// request laid it out (1316 bytes), the member count (uint8, at most 4) and each member's object
// identifier (uint16).
struct SquadData {
    std::uint16_t slot = 0;
    SquadSetup setup;
    std::vector<std::uint16_t> ids;
};
std::vector<std::uint8_t> EncodeSquadData(std::uint8_t id, const SquadData& data);
// False, with the reason, for a record of another length or with a slot, count or set-up out of
// range; the set-up's texts come back terminated.
bool DecodeSquadData(const std::uint8_t* bytes, std::size_t length, SquadData& data, std::string& reason);
// A set-up from a peer: its texts terminated, false with the reason when it names no member, a
// team above 8 or a model outside the models' folder.
bool CheckSquadSetup(SquadSetup& setup, std::string& reason);
// The description of a squad the mission made.
SquadData DescribeSquad(const Squad& squad);

void RegisterHostSquads(protocol::Dispatcher& dispatcher, NetworkServer& server, NetworkClient& ownClient);
void RegisterClientSquads(protocol::Dispatcher& dispatcher, NetworkClient& client);

} // namespace handlers
