#include "multiplayer/handlers/RespawnHandlers.h"

#include "mission/MissionState.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "multiplayer/protocol/SquadRecords.h"

#include <string>

namespace handlers {

namespace {

// A player may bring back only its own squad, only once it is beaten and its respawn time has
// come: a client's early or forged request changes nothing.
Refusal RespawnSquad(const protocol::SquadRespawnRecord& record, std::uint16_t sender)
{
    MissionState* mission = MissionState::Instance();
    auto* squad = Resolve<Squad>(record.squad);
    const std::string name = "squad " + std::to_string(record.squad);
    if (!squad)
        return name + " is missing or not a squad";
    if (squad->playerSlot != int(sender))
        return name + " is not player " + std::to_string(sender) + "'s";
    if (!mission->IsSquadDefeated(squad))
        return name + " still fights";
    if (!mission->IsRespawnWaitOver(squad))
        return name + " asked before its respawn time";
    mission->RespawnSquad(squad);
    return {};
}

} // namespace

void RegisterHostRespawn(protocol::Dispatcher& dispatcher)
{
    dispatcher.OnRecord<protocol::SquadRespawnRecord>(
        protocol::SquadRespawn, [](protocol::Message& message, const protocol::SquadRespawnRecord& record) {
            if (Refusal why = RespawnSquad(record, message.sender); !why.empty())
                message.Refuse(std::move(why));
        });
}

} // namespace handlers
