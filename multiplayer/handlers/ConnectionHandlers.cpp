#include "multiplayer/handlers/ConnectionHandlers.h"

#include "engine/core/EngineLog.h"
#include "mission/rules/MissionRoster.h"
#include "mission/save/NetworkSaves.h"
#include "mission/session/MissionSession.h"
#include "multiplayer/Administration.h"
#include "multiplayer/NetworkClient.h"
#include "multiplayer/NetworkServer.h"
#include "multiplayer/PlayerSlot.h"
#include "multiplayer/RemoteProcedures.h"
#include "multiplayer/ServerSettings.h"
#include "multiplayer/handlers/MapHandlers.h"
#include "multiplayer/handlers/MatchHandlers.h"
#include "multiplayer/handlers/NetworkNotice.h"
#include "multiplayer/handlers/Shell.h"
#include "protocol/Dispatcher.h"
#include "protocol/SessionRecords.h"

#include <cstring>

namespace ev = platform::net::event;
using platform::net::Packet;
using platform::net::PacketPriority;
using platform::net::PacketReliability;

namespace handlers {

namespace {

std::string SlotName(const Shell& shell, int slot) { return shell.GetPlayerName(slot); }

// A player who left or was kicked: on the host the slot is freed before its own client hears of
// it, and the notice still names him.
std::string LeaverName(const Shell& shell, const PlayerSlots& slots, int slot)
{
    const char* name = slots.LeaverName(slot);
    return name ? name : SlotName(shell, slot);
}

} // namespace

std::uint32_t RecordDigest(const std::vector<std::uint8_t>& record)
{
    std::uint32_t digest = 2166136261u; // FNV-1a
    for (std::uint8_t byte : record)
        digest = (digest ^ byte) * 16777619u;
    return digest;
}

namespace {

bool ValidSlot(unsigned slot) { return slot < unsigned(PlayerSlots::Count); }

} // namespace

void AnnounceNamedConnections(PlayerSlots& slots, Shell& shell)
{
    for (int slot = 0; slot < PlayerSlots::Count; ++slot)
        if (slots.TakeConnectNotice(slot))
            NetworkNotice(shell, "<Network/Client> " + SlotName(shell, slot) + " has connected.", 6000);
}

bool OnClientEvent(NetworkClient& client, PlayerSlots& slots, const Packet& packet, int id, ClientSessionEnd& end,
                   const SessionAccess& mission, Shell& shell)
{
    const unsigned slot = packet.playerIndex;
    end.attemptOnly = !client.WasAccepted();
    switch (id) {
    case ev::kRemoteDisconnection:
    case ev::kRemoteConnectionLost:
        if (ValidSlot(slot)) {
            mission.roster.ResetPlayerScore(int(slot));
            // The host removes the leaver's squad on its own copy only: every other machine drops it
            // here, or his soldiers would stand on there for the rest of the game.
            if (slot != client.GetPlayerIndex()) {
                mission.roster.RemovePlayerSquads(int(slot));
                // A running game still to come may have been saved with his squad.
                if (NetworkSaveState& saves = mission.saves.SaveState(); !saves.runningGameLoaded)
                    saves.leftBeforeRunningGame.set(slot);
            }
            NetworkNotice(shell, "<Network/Client> " + LeaverName(shell, slots, int(slot)) +
                              (id == ev::kRemoteDisconnection ? " has disconnected." : " was dropped."),
                          6000);
        }
        return true;
    case ev::kRemoteNewIncomingConnection:
        if (ValidSlot(slot))
            mission.saves.SaveState().leftBeforeRunningGame.reset(slot);
        if (const PlayerSlot* entry = slots.Get(int(slot)); entry && !entry->name[0]) {
            slots.HoldConnectNotice(int(slot));
            return true;
        }
        NetworkNotice(shell, "<Network/Client> " + SlotName(shell, int(slot)) + " has connected.", 6000);
        return true;
    case ev::kConnectionBanned:
        NetworkNotice(shell, "<Network/Client> You have been banned from this server.", 0);
        end.Request("You have been banned from this server");
        end.refusal = true;
        return true;
    case ev::kConnectionRequestAccepted: {
        const std::uint16_t own = client.GetPlayerIndex();
        LogToEngine("Network client: connection request accepted (event 18) by %s:%u as player %u",
                    platform::net::AddressText(packet.playerId.binaryAddress).c_str(), unsigned(packet.playerId.port),
                    unsigned(own));
        if (PlayerSlot* entry = slots.Get(own)) {
            entry->id = client.Interface().GetPlayerId();
            entry->index = std::int16_t(own);
        }
        client.MarkAccepted();
        shell.ShowMessageText(1000, "Connection request accepted\n");
        ClientSendPlayerName(client, shell.GetOwnPlayerName());
        return true;
    }
    case ev::kNoFreeIncomingConnections:
        NetworkNotice(shell, "<Network/Client> Server full.", 0);
        end.Request("Server full");
        end.refusal = true;
        return true;
    case ev::kInvalidPassword:
        NetworkNotice(shell, "<Network/Client> Invalid password.", 0);
        end.Request("Invalid password");
        end.refusal = true;
        return true;
    case ev::kDisconnectionNotification:
        NetworkNotice(shell, "<Network/Client> The server has shutdown.", 6000);
        [[fallthrough]];
    case ev::kConnectionLost:
        NetworkNotice(shell, "<Network/Client> No data from server. Connection has been termimated.", 0);
        end.Request("No data from server. Connection has been termimated.", 1.0f, 0.5f, 0.5f);
        return true;
    case ev::kReceivedStaticData: {
        ServerSettings settings;
        client.GetServerSettings(&settings);
        LogToEngine("Network client: server settings received (event 24), %u bytes, server \"%s\", record %08x",
                    unsigned(packet.length - 1), settings.serverName,
                    unsigned(RecordDigest(client.Interface().GetStaticServerData())));
        TakeServerMap(settings, mission.match, mission.life);
        // A join waits for them before it asks for the host's files.
        mission.match.Session().settingsReceived = true;
        // The host keeps its own options; a client plays under the host's.
        if (!NetworkServer::IsActive())
            mission.life.ApplyServerSettings();
        return true;
    }
    case ev::kModifiedPacket:
        NetworkNotice(shell, "<Network/Client> Warning: a modified packet has been received from the server.  You may wish to "
                      "terminate this game.",
                      10000);
        return true;
    default:
        return false;
    }
}

namespace {

// 147: another player was kicked.
void OnClientOtherKicked(Shell& shell, const PlayerSlots& slots, const protocol::PlayerKickedRecord& record)
{
    NetworkNotice(shell, "<Network/Client> " + LeaverName(shell, slots, int(record.slot)) + " has been kicked out of the server.",
                  10000);
}

// 148, 149: a player was banned. When the record names this client's own slot, it was this client,
// whose game ends here as a ban; the kick that follows it is not heard.
template <class BanRecord>
void OnClientBanned(Shell& shell, const NetworkClient& client, ClientSessionEnd& end, const BanRecord& record,
                    bool subnet)
{
    if (record.index >= 0 && std::uint16_t(record.index) == client.GetPlayerIndex()) {
        NetworkNotice(shell, "<Network/Client> You have been banned from this server.", 0);
        end.Request("You have been banned from this server");
        return;
    }
    NetworkNotice(shell, "<Network/Client> " + record.name.value +
                      (subnet ? " has been subnet banned from the server." : " has been banned from the server."),
                  10000);
}

// 200: this client was kicked.
void OnClientKicked(Shell& shell, ClientSessionEnd& end)
{
    NetworkNotice(shell, "<Network/Client> You have been kicked out of the server.", 0);
    end.Request("You have been kicked out of the server.");
}

// 99: the host's score table.
void OnClientScoreTable(SessionRoster& roster, const protocol::ScoreTableRecord& record)
{
    // The host's own client shares the host's table: an older copy must not undo a newer count.
    if (NetworkServer::IsActive())
        return;
    // The mission keeps the table as the record lays it out: the record written again is the table.
    static_assert(sizeof(MissionRoster::scoreTable) == 2 * (3 * protocol::PlayerSlots + protocol::LastTeam));
    const std::vector<std::uint8_t> bytes = protocol::Encode(record, protocol::ScoreTable);
    std::memcpy(roster.Roster().scoreTable, bytes.data() + 1, sizeof(MissionRoster::scoreTable));
}

} // namespace

void EndClientSession(const ClientSessionEnd& end, SessionMatch& match, Shell& shell)
{
    if (!end.requested)
        return;
    // A game joined from the command line ends when it is back at the menus: the centred notice
    // would go with it, so the reason stays as the program's closing message. An attempt that
    // nobody answered has no reason beyond the start-up's own log line.
    if (shell.GetQuitOnLeave() && (!end.attemptOnly || end.refusal))
        shell.SetExitMessage(end.notice.c_str());
    if (end.attemptOnly) {
        shell.ShowCenterMessage(end.red, end.green, end.blue, end.notice.c_str(), 5000);
        return;
    }
    match.LeaveEndedSession();
    shell.ShowCenterMessage(end.red, end.green, end.blue, end.notice.c_str(), 5000);
}

bool OnServerEvent(NetworkServer& server, const NetworkClient& ownClient, PlayerSlots& slots, const Packet& packet,
                   int id, const SessionAccess& mission, Shell& shell)
{
    const unsigned slot = packet.playerIndex;
    const std::string address = platform::net::AddressText(packet.playerId.binaryAddress);
    switch (id) {
    case ev::kNewIncomingConnection:
        NetworkNotice(shell, "<Network/Server> Connection accepted from IP " + address + ".", 0);
        LogToEngine("Network server: new incoming connection (event 19) from %s:%u as player %u", address.c_str(),
                    unsigned(packet.playerId.port), slot);
        // A newcomer has loaded nothing yet, whoever had the slot before him.
        if (ValidSlot(slot))
            mission.match.Start().loaded[slot] = false;
        return true;
    case ev::kReceivedStaticData:
        LogToEngine("Network server: static data (event 24) from player %u, %u bytes; sending the server settings",
                    slot, unsigned(packet.length - 1));
        if (!ValidSlot(slot))
            return true;
        slots.Get(int(slot))->id = packet.playerId;
        slots.Get(int(slot))->index = std::int16_t(slot);
        {
            // The game as it stands (mission running, paused, waiting for its players), then the
            // settings.
            HandlerLinks links;
            links.toClients = [&server](const std::uint8_t* data, std::size_t length, std::uint16_t except,
                                        const protocol::SendParameters& parameters) {
                server.SendToAllExcept(data, length, except, parameters.priority, parameters.reliability,
                                       parameters.channel);
            };
            links.toPlayer = [&server](const std::uint8_t* data, std::size_t length, std::uint16_t to,
                                       const protocol::SendParameters& parameters) {
                server.SendToPlayer(data, length, to, parameters.priority, parameters.reliability, parameters.channel);
            };
            links.now = [&server] { return server.GetTime(); };
            GreetJoiningPlayer(links, mission, shell, std::uint16_t(slot));
        }
        server.SendServerSettingsTo(std::uint16_t(slot));
        return true;
    case ev::kDisconnectionNotification:
    case ev::kConnectionLost: {
        if (!ValidSlot(slot))
            return true;
        const std::string name = SlotName(shell, int(slot));
        const bool quit = id == ev::kDisconnectionNotification;
        NetworkNotice(shell, "<Network/Server> " + name + " (" + address + ")" +
                          (quit ? " has quit." : " was dropped (no data from client)."),
                      3000);
        LogToEngine("Network server: player %u (%s) %s (event %d)", slot, address.c_str(),
                    quit ? "has quit" : "was dropped", id);
        // The layer frees a slot as the connection ends and gives it to the next player at once:
        // by now it may hold a newcomer, whose connection stays.
        if (quit && server.Interface().GetPlayerIdFromIndex(std::uint16_t(slot)) == packet.playerId)
            server.Kick(std::uint16_t(slot));
        mission.roster.ResetPlayerScore(int(slot));
        slots.Clear(int(slot));
        mission.roster.RemovePlayerSquads(int(slot));
        return true;
    }
    case ev::kModifiedPacket:
        administration::ServerOnModifiedPacket(server, ownClient, slots, mission.roster, shell, int(slot));
        return true;
    default:
        return false;
    }
}

void RegisterClientConnection(protocol::Dispatcher& dispatcher, NetworkClient& client, PlayerSlots& slots,
                              ClientSessionEnd& end, const SessionAccess& mission, Shell& shell)
{
    for (std::uint8_t id : {ev::kRemoteDisconnection, ev::kRemoteConnectionLost, ev::kRemoteNewIncomingConnection,
                            ev::kConnectionBanned, ev::kConnectionRequestAccepted, ev::kNoFreeIncomingConnections,
                            ev::kDisconnectionNotification, ev::kConnectionLost, ev::kReceivedStaticData,
                            ev::kInvalidPassword, ev::kModifiedPacket})
        dispatcher.On(id, [&client, &slots, &end, mission, &shell](protocol::Message& message) {
            OnClientEvent(client, slots, *message.packet, message.id, end, mission, shell);
        });
    // The host's data files: after the list and after each file, the download may be complete.
    for (std::uint8_t id : {protocol::FileListRequest, protocol::FileList, protocol::FileRequest, protocol::FilePart,
                            protocol::FileEnd})
        dispatcher.On(id, [&client, mission](protocol::Message& message) {
            if (!client.Files().HandlePacket(platform::net::kHostPeer, message.data, message.length))
                return message.Refuse(client.Files().GetLastError());
            if (message.id != protocol::FileRequest && !client.Files().DownloadsRemain())
                mission.match.Session().downloadFinished = true;
        });
    dispatcher.OnRecord<protocol::ScoreTableRecord>(
        protocol::ScoreTable,
        [mission](protocol::Message&, const protocol::ScoreTableRecord& record) {
            OnClientScoreTable(mission.roster, record);
        });
    dispatcher.OnRecord<protocol::PlayerKickedRecord>(
        protocol::PlayerKicked,
        [&slots, &shell](protocol::Message&, const protocol::PlayerKickedRecord& record) {
            OnClientOtherKicked(shell, slots, record);
        });
    dispatcher.OnRecord<protocol::PlayerBannedRecord>(
        protocol::PlayerBanned, [&client, &end, &shell](protocol::Message&, const protocol::PlayerBannedRecord& record) {
            OnClientBanned(shell, client, end, record, false);
        });
    dispatcher.OnRecord<protocol::PlayerSubnetBannedRecord>(
        protocol::PlayerSubnetBanned,
        [&client, &end, &shell](protocol::Message&, const protocol::PlayerSubnetBannedRecord& record) {
            OnClientBanned(shell, client, end, record, true);
        });
    dispatcher.OnRecord<protocol::IdOnlyRecord<protocol::Kicked>>(
        protocol::Kicked, [&end, &shell](protocol::Message&, const auto&) { OnClientKicked(shell, end); });
}

void RegisterHostConnection(protocol::Dispatcher& dispatcher, NetworkServer& server, const NetworkClient& ownClient,
                            PlayerSlots& slots, const SessionAccess& mission, Shell& shell)
{
    for (std::uint8_t id : {ev::kNewIncomingConnection, ev::kDisconnectionNotification, ev::kConnectionLost,
                            ev::kReceivedStaticData, ev::kModifiedPacket})
        dispatcher.On(id, [&server, &ownClient, &slots, mission, &shell](protocol::Message& message) {
            OnServerEvent(server, ownClient, slots, *message.packet, message.id, mission, shell);
        });
    for (std::uint8_t id : {protocol::FileListRequest, protocol::FileList, protocol::FileRequest, protocol::FilePart,
                            protocol::FileEnd})
        dispatcher.On(id, [&server, mission](protocol::Message& message) {
            // A client's request first makes the host's data files downloadable.
            if (message.id == protocol::FileListRequest)
                server.OfferDataFiles(mission.match.Session().missionFile);
            if (!server.Files().HandlePacket(message.sender, message.data, message.length))
                message.Refuse(server.Files().GetLastError());
        });
    dispatcher.OnRecord<protocol::HealthRecord>(
        protocol::Health,
        [&server, &ownClient, &slots, mission, &shell](protocol::Message& message, const protocol::HealthRecord& record) {
            if (std::string why = administration::ServerOnHealthRecord(server, ownClient, slots, mission.roster, shell,
                                                                       message.sender, record);
                !why.empty())
                message.Refuse(std::move(why));
        });
}

} // namespace handlers
