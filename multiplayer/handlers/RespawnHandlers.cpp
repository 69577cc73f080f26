#include "multiplayer/handlers/RespawnHandlers.h"

#include "characters/player/Player.h"
#include "mission/rules/Squad.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "multiplayer/handlers/PlayerSquads.h"
#include "protocol/CombatRecords.h"
#include "protocol/SquadRecords.h"

#include <string>
#include <vector>

namespace handlers {

namespace {

// A player may bring back only its own squad, only once it is beaten and its respawn time has
// come: a client's early or forged request changes nothing.
Refusal RespawnSquad(const HandlerLinks& links, SessionRoster& roster, const protocol::SquadRespawnRecord& record,
                     std::uint16_t sender)
{
    auto* squad = Resolve<Squad>(record.squad);
    const std::string name = "squad " + std::to_string(record.squad);
    if (!squad)
        return name + " is missing or not a squad";
    if (squad->playerSlot != int(sender))
        return name + " is not player " + std::to_string(sender) + "'s";
    if (!roster.IsSquadDefeated(squad))
        return name + " still fights";
    if (!roster.IsRespawnWaitOver(squad))
        return name + " asked before its respawn time";
    std::vector<Player*> fallen;
    for (int i = 0; i < squad->GetMemberCount(); ++i)
        if (Player* member = squad->GetMember(i); member && member->health <= 0)
            fallen.push_back(member);
    roster.RespawnSquad(squad);
    // Every client brings back the same soldiers with their set-up's items; the host's own client
    // shares its level and leaves the record alone.
    const protocol::MessageRow* row = protocol::FindMessage(protocol::RespawnCharacter);
    for (Player* member : fallen) {
        if (member->health <= 0 || !links.toClients || !row)
            continue;
        const std::vector<std::uint8_t> told = protocol::Encode(
            protocol::RespawnCharacterRecord{.character = std::uint16_t(member->GetID())}, protocol::RespawnCharacter);
        links.toClients(told.data(), told.size(), protocol::NoPlayer, row->sendToClients);
    }
    // Their new items are named as the host named them.
    if (const protocol::MessageRow* squadRow = protocol::FindMessage(protocol::SquadAdded); squadRow && links.toClients) {
        const std::vector<std::uint8_t> named = EncodeSquadData(protocol::SquadAdded, DescribeSquad(*squad));
        links.toClients(named.data(), named.size(), protocol::NoPlayer, squadRow->sendToClients);
        // They stand where the host put them, clear of the others: the owner's machine would
        // otherwise bring them back where they first stood, on whoever stands there now.
        for (const std::vector<std::uint8_t>& place : EncodeSquadPlaces(*squad))
            links.toClients(place.data(), place.size(), protocol::NoPlayer, squadRow->sendToClients);
    }
    return {};
}

} // namespace

void RegisterHostRespawn(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission)
{
    dispatcher.OnRecord<protocol::SquadRespawnRecord>(
        protocol::SquadRespawn, [links, mission](protocol::Message& message, const protocol::SquadRespawnRecord& record) {
            if (Refusal why = RespawnSquad(links, mission.roster, record, message.sender); !why.empty())
                message.Refuse(std::move(why));
        });
}

} // namespace handlers
