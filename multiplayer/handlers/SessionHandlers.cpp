/*
 * Registers the session records' handlers on both loops. On a client they take the host's answer
 * to the join's version question, the end of map and a slot's ready toggle; the last two are
 * wrapped in ClientOnly. On the host they answer the version question to its sender alone, and
 * apply a ready toggle request to the sender's own slot before telling every client. A record is
 * refused through Message::Refuse or through a Refusal with its reason, and an empty Refusal means
 * it was taken.
 */
#include "multiplayer/handlers/SessionHandlers.h"

#include "engine/core/EngineLog.h"
#include "mission/session/MissionSession.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "protocol/SessionRecords.h"

#include <string>

namespace handlers {

void RegisterClientSession(protocol::Dispatcher& dispatcher, const SessionAccess& mission)
{
    dispatcher.OnRecord<protocol::HelloAnswerRecord>(
        protocol::Hello, [mission](protocol::Message& message, const protocol::HelloAnswerRecord& record) {
            // A version of zero or below is refused and leaves the stored server version as it
            // was.
            if (record.value <= 0.0f)
                return message.Refuse("its version is not above 0");
            mission.match.Session().serverVersion = record.value;
        });
    dispatcher.OnRecord<protocol::IdOnlyRecord<protocol::MapCycle>>(
        protocol::MapCycle, ClientOnly<protocol::IdOnlyRecord<protocol::MapCycle>>(mission, [mission](protocol::Message&, const auto&) {
            // An end of map that comes while no level is loaded starts nothing: the record is
            // refused instead.
            if (!mission.life.IsLevelPresent())
                return Refusal("no level runs");
            mission.match.OnMapCycle();
            return Refusal();
        }));
    dispatcher.OnRecord<protocol::ReadyToggledRecord>(
        protocol::ReadyToggle,
        ClientOnly<protocol::ReadyToggledRecord>(mission, [mission](protocol::Message&, const protocol::ReadyToggledRecord& record) {
            if (!mission.match.IsIntermission())
                return Refusal("no intermission runs");
            mission.match.ToggleReady(record.slot);
            // The flag is read after the toggle, so the log shows the slot's new state.
            LogToEngine("<Network/Client> Player slot %u is %s", unsigned(record.slot),
                        mission.match.Session().ready[record.slot] ? "ready for the next map" : "no longer ready");
            return Refusal();
        }));
}

void RegisterHostSession(protocol::Dispatcher& dispatcher, const HandlerLinks& links, ToPlayer toPlayer,
                         const SessionAccess& mission)
{
    dispatcher.OnRecord<protocol::IdOnlyRecord<protocol::Hello>>(
        protocol::Hello, [toPlayer](protocol::Message& message, const auto&) {
            // A sender beyond the player slots gets no answer; the answer carries the host's own
            // GameVersion, encoded under the Hello id.
            if (message.sender >= protocol::PlayerSlots)
                return message.Refuse("its sender has no player slot");
            const std::vector<std::uint8_t> bytes =
                protocol::Encode(protocol::HelloAnswerRecord{MissionSession::GameVersion}, protocol::Hello);
            if (toPlayer)
                toPlayer(bytes.data(), bytes.size(), message.sender);
        });
    dispatcher.OnRecord<protocol::ReadyToggleRequestRecord>(
        protocol::ReadyToggle, [links, mission](protocol::Message& message, const protocol::ReadyToggleRequestRecord&) {
            if (!mission.match.IsIntermission())
                return message.Refuse("no intermission runs");
            if (message.sender >= protocol::PlayerSlots)
                return message.Refuse("its sender has no player slot");
            // The slot toggled is always the sender's own, and the relay names it in `slot`, which
            // the client handler reads to flip the same flag.
            mission.match.ToggleReady(message.sender);
            protocol::ReadyToggledRecord toggled;
            toggled.slot = message.sender;
            const std::vector<std::uint8_t> bytes = protocol::Encode(toggled, protocol::ReadyToggle);
            // NoPlayer in the place of the slot left out sends the toggle to every client, the
            // sender included, with the send options of the request's row.
            if (links.toClients)
                links.toClients(bytes.data(), bytes.size(), protocol::NoPlayer, message.row->sendToClients);
        });
}

} // namespace handlers
