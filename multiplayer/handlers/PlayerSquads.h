#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mission/rules/SquadSetup.h"
#include "mission/session/SessionAccess.h"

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

class Shell;

struct MapChanges;

// What 56 and 59 carry after the identifier: the owner's slot (uint16), the squad's set-up as the
// request laid it out (1316 bytes), the member count (uint8, at most 4) and each member's object
// identifier (uint16); then the squad's own identifier (uint16) and, member by member, the count
// of the items he carries (uint8) and their identifiers in inventory order (uint16 each). Every
// machine makes the same items from the set-up's names in the same order; a client takes no
// identifiers of its own, so it names them as the host did.
struct SquadData {
    static constexpr std::size_t MostItems = 32;
    std::uint16_t slot = 0;
    SquadSetup setup;
    std::vector<std::uint16_t> ids;
    std::uint16_t squad = 0xFFFF;
    std::vector<std::vector<std::uint16_t>> items; // per member; empty when the record names none
};
std::vector<std::uint8_t> EncodeSquadData(std::uint8_t id, const SquadData& data);
// False, with the reason, for a record of another length or with a slot, count or set-up out of
// range; the set-up's texts come back terminated.
bool DecodeSquadData(const std::uint8_t* bytes, std::size_t length, SquadData& data, std::string& reason);
// A set-up from a peer: its texts terminated, false with the reason when it names no member, a
// team above 8 or a model outside the models' folder.
bool CheckSquadSetup(SquadSetup& setup, std::string& reason);
// The description of a squad the mission made.
SquadData DescribeSquad(Squad& squad);
// Gives the squad and its members' items the host's identifiers (a record that names no items
// leaves them as they are; a member whose item count differs keeps his).
void NameSquadObjects(Squad& squad, const SquadData& data);
// Where the host put each member of the squad, as position answers (184), one record a member.
// A machine that placed the squad itself chose without the squads the host placed in the same
// moments (two players who join together stood in each other); the owner's soldiers take these
// places, and his movement records then carry them to everybody.
std::vector<std::vector<std::uint8_t>> EncodeSquadPlaces(Squad& squad);

// `shell` shows the host a squad it could not make.
void RegisterHostSquads(protocol::Dispatcher& dispatcher, NetworkServer& server, NetworkClient& ownClient,
                        const SessionAccess& mission, Shell& shell);
// A client refuses the squads told while a change of map it was ordered is still to come (`changes`
// pending, or the restart from the host's automatic save pending, waiting or loading) whose
// identifiers name other objects of the match it still plays.
void RegisterClientSquads(protocol::Dispatcher& dispatcher, NetworkClient& client, const MapChanges& changes,
                          const SessionAccess& mission);

} // namespace handlers
