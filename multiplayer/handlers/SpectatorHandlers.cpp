/*
 * Registers the client loop's handler for the host's forced-spectator order, wrapped in
 * ReportOnClient. The slot is checked against the player slots and a running level, then compared
 * with this machine's own slot so the roster knows whether the local player or another one turns
 * spectator.
 */
#include "multiplayer/handlers/SpectatorHandlers.h"

#include "engine/core/EngineLog.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "protocol/SessionRecords.h"

#include <string>

namespace handlers {

void RegisterClientSpectators(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission)
{
    dispatcher.OnRecord<protocol::ForceSpectatorRecord>(
        protocol::ForceSpectator,
        ReportOnClient<protocol::ForceSpectatorRecord>([links, mission](protocol::Message&, const auto& record) {
            if (record.slot >= protocol::PlayerSlots)
                return Refusal("slot " + std::to_string(record.slot) + " is no player slot");
            if (!mission.life.IsLevelPresent())
                return Refusal("no level runs");
            // Without an ownSlot link `own` is NoPlayer, and the order is applied as another
            // player's as long as NoPlayer lies outside the player slots checked above.
            const std::uint16_t own = links.ownSlot ? links.ownSlot() : protocol::NoPlayer;
            const bool local = record.slot == own;
            mission.roster.ApplyForcedSpectator(record.slot, local);
            LogToEngine("<Network/Client> Player slot %u is forced to spectate%s", unsigned(record.slot),
                        local ? " (this player)" : "");
            return Refusal();
        }));
}

} // namespace handlers
