/*
 * Connects the mission to the network as a client, a host or both, and routes each received record
 * to the handlers registered at construction. Records from the host go through the client
 * dispatcher and records from clients through the server dispatcher. The third dispatcher takes
 * the host's own records. When the host has no connected client of its own, reports it sends are
 * queued and fed back through the client dispatcher at the start of the next turn. Each turn,
 * ReceivePackets drains the client and then the server. Map changes, saves and periodic sends run
 * only after the packet loop ends. The object also starts and stops the server, keeps slot 0 for
 * the host's own client, publishes the server settings and map, runs the master-server reporting,
 * and passes kick and ban requests to administration.
 */
#include "multiplayer/GameNetwork.h"

#include "engine/core/EngineLog.h"
#include "mission/session/MissionSession.h"
#include "mission/rules/MissionRoster.h"
#include "multiplayer/Administration.h"
#include "multiplayer/ServerSettings.h"
#include "multiplayer/handlers/CombatHandlers.h"
#include "multiplayer/handlers/ConnectionHandlers.h"
#include "multiplayer/handlers/GameRecordHandlers.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "multiplayer/handlers/MovementHandlers.h"
#include "multiplayer/handlers/PlayerSquads.h"
#include "multiplayer/handlers/SessionHandlers.h"
#include "multiplayer/handlers/SpectatorHandlers.h"
#include "multiplayer/handlers/SquadHandlers.h"
#include "protocol/Record.h"
#include "protocol/SessionRecords.h"
#include "protocol/SquadRecords.h"
#include "platform/net/NetClock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

using platform::net::Packet;


namespace {

// A server packet starting with this byte is freed undispatched and ends this turn's server loop.
constexpr std::uint8_t kLoopStop = 27;

void LogLine(const std::string& line)
{
    LogToEngine("%s", line.c_str());
}

// A join waits its own time for the host to accept it and says why it gave up: the layer's
// attempt outlasts that wait, so that a host slow to answer (one still loading) is waited for as
// long as the join waits, and never ends the attempt first as a lost connection.
platform::net::PeerConfig ClientConfig(platform::net::PeerConfig config)
{
    // A timeout of 0 is left as it is. Otherwise it becomes at least the join wait plus a second:
    // were the join wait 10000 ms, a configured 5000 ms would become 11000 ms.
    if (config.connectTimeoutMs != 0)
        config.connectTimeoutMs = std::max(config.connectTimeoutMs, MissionSession::JoinWaitMs + 1000);
    return config;
}

} // namespace

// Only the client gets the lengthened timeout. The client dispatcher is told whether a level runs,
// so a game record that arrives early can be reported as NotRunning. Command actions route kick,
// ban and settings publishing back into this object.
GameNetwork::GameNetwork(const SessionAccess& mission, Application& application, const Options& options,
                         const platform::net::PeerConfig& config)
    : mission(mission), shell(application, options), client(ClientConfig(config)), server(config),
      clientDispatch(protocol::Side::Client, LogLine, [this] { return this->mission.life.IsLevelRunning(); }),
      serverDispatch(protocol::Side::Host, LogLine), ownDispatch(protocol::Side::Client, LogLine),
      commandActions(transport, {.kick = [this](int slot) { return KickPlayer(slot); },
                                      .ban = [this](int slot, bool exact) { BanPlayer(slot, exact); },
                                      .publish = [this](const ServerSettings& settings) {
                                          server.SetServerSettings(&settings);
                                      }})
{
    application.SetPlayerSlotTable(slots);
    RegisterHandlers();
    // Refusal logging starts off for all three dispatchers.
    LogDroppedRecords(false);
}

void GameNetwork::LogDroppedRecords(bool on)
{
    for (protocol::Dispatcher* dispatcher : {&clientDispatch, &serverDispatch, &ownDispatch})
        dispatcher->LogRefusals(on);
}

void GameNetwork::RegisterHandlers()
{
    // Each pair registers the client-side handlers on clientDispatch and the host-side handlers on
    // serverDispatch. All of them share the same mission, shell and slot table.
    handlers::RegisterClientConnection(clientDispatch, client, *slots, sessionEnd, mission, shell);
    handlers::RegisterHostConnection(serverDispatch, server, client, *slots, mission, shell);
    handlers::RegisterClientMovement(clientDispatch, mission, shell);
    handlers::RegisterHostMovement(serverDispatch, server, mission, shell);
    handlers::RegisterClientMaps(clientDispatch, mapChanges);
    handlers::RegisterClientSquads(clientDispatch, client, mapChanges, mission);
    handlers::RegisterHostSquads(serverDispatch, server, client, mission, shell);
    handlers::RegisterClientSaves(clientDispatch, client, saveDownloads, mission, mapChanges);
    handlers::RegisterHostSaves(serverDispatch, server, mission);

    handlers::HandlerLinks links;
    // Sends to clients go through SendToClients and not straight to the server, so report records
    // are also queued for a host that has no client of its own.
    links.toClients = [this](const std::uint8_t* data, std::size_t length, std::uint16_t except,
                             const protocol::SendParameters& parameters) {
        SendToClients(data, length, except, parameters.priority, parameters.reliability, parameters.channel);
    };
    links.toPlayer = [this](const std::uint8_t* data, std::size_t length, std::uint16_t slot,
                            const protocol::SendParameters& parameters) {
        server.SendToPlayer(data, length, slot, parameters.priority, parameters.reliability, parameters.channel);
    };
    links.ownSlot = [this] {
        // No connected client means no own slot, shown as protocol::NoPlayer.
        return client.Interface().IsConnected() ? client.GetPlayerIndex() : protocol::NoPlayer;
    };
    links.now = [] { return platform::net::GetTime(); };
    handlers::RegisterGameRecords(clientDispatch, serverDispatch, links, mission, shell);
    handlers::RegisterOwnReports(ownDispatch, mission, shell);
    handlers::RegisterClientVotes(clientDispatch, links, mission, shell);
    handlers::RegisterHostVotes(serverDispatch, links, [this](const std::uint8_t* data, std::size_t length,
                                                              std::uint16_t slot) {
        // Vote replies use the default send parameters and pass no channel.
        const protocol::SendParameters parameters;
        server.SendToPlayer(data, length, slot, parameters.priority, parameters.reliability);
    }, mission, shell);

    // The chat links are kept as a member because ChatAudience reuses them outside the handlers.
    chatLinks.toPlayer = [this](const std::uint8_t* data, std::size_t length, std::uint16_t slot,
                                const protocol::SendParameters& parameters) {
        server.SendToPlayer(data, length, slot, parameters.priority, parameters.reliability, parameters.channel);
    };
    chatLinks.slotInUse = [this](int slot) { return slots->InUse(slot); };
    // A slot's team is read from the roster at call time, so team changes take effect at once.
    chatLinks.slotTeam = [this](int slot) { return int(mission.roster.Roster().teams[slot]); };
    chatLinks.ownSlot = links.ownSlot;
    chatLinks.showHere = [this](const protocol::ChatRecord& line) { ShowChat(line); };
    handlers::RegisterClientChat(clientDispatch, mission, shell);
    handlers::RegisterHostChat(serverDispatch, chatLinks, links, mission);

    handlers::RegisterClientMatch(clientDispatch, links, mission, shell);
    handlers::RegisterHostMatch(serverDispatch, links, mission, shell);
    handlers::RegisterClientSession(clientDispatch, mission);
    handlers::RegisterClientSpectators(clientDispatch, links, mission);
    handlers::RegisterHostSession(serverDispatch, links,
                                  [this](const std::uint8_t* data, std::size_t length, std::uint16_t slot) {
                                      // Session replies are sent with the priority and reliability
                                      // that the message table gives the record's first byte for
                                      // sends to clients.
                                      const protocol::MessageRow* row = protocol::FindMessage(data[0]);
                                      server.SendToPlayer(data, length, slot, row->sendToClients.priority,
                                                          row->sendToClients.reliability);
                                  },
                                  mission);
}

GameNetwork::~GameNetwork()
{
    // The client is disconnected before the server stops, each only while it is active.
    if (client.Interface().IsConnected())
        client.Disconnect();
    if (server.Interface().IsActive())
        server.Stop();
}

void GameNetwork::UsePort(std::uint16_t serverPort)
{
    server.SetPort(serverPort);
    // Setting usedPort stops StartServer from falling back to a free port when this one is taken.
    client.SetPorts(serverPort, 0);
    usedPort = true;
}

bool GameNetwork::StartServer(std::uint16_t maxPlayers)
{
    // The ban file is read only on the first start; later starts keep the list already in the
    // server.
    if (!banListLoaded) {
        banListLoaded = true;
        const int entries = administration::LoadBanFile(server.Interface());
        if (entries > 0)
            LogToEngine("Network server: %d entries of %s in the ban list", entries, administration::kBanFile);
        // Every item the program defines is allowed until the host's own choice is published.
        if (itemNames) {
            ServerSettings settings;
            if (const ServerSettings* published = server.Published())
                settings = *published;
            settings.ListAllowedItems(itemNames());
            server.SetServerSettings(&settings);
        }
    }
    // Each start forgets the kept first slot; KeepOwnSlot must be called again after the server is
    // running.
    ownSlotKept = false;
    bool started = server.Start(maxPlayers);
    // The fallback happens only when no port was chosen through UsePort. Port 0 lets the system
    // pick one, and usedPort is set only if that start succeeds.
    if (!started && !usedPort) {
        // Another copy of the program on this machine holds the game's port: any free one serves.
        LogToEngine("Network server: UDP port %u is taken; trying a free local port", unsigned(server.GetListenPort()));
        server.SetPort(0);
        started = server.Start(maxPlayers);
        usedPort = started;
    }
    if (!started) {
        LogToEngine("Network server: could not start for %u players", unsigned(maxPlayers));
        return false;
    }
    LogToEngine("Network server: listening on UDP port %u for %u players", unsigned(server.GetPort()),
                unsigned(maxPlayers));
    // The host's own client joins on the port taken, which differs from the one asked for when
    // that was 0.
    if (usedPort)
        client.SetPorts(server.GetPort(), 0);
    return true;
}

void GameNetwork::StopServer()
{
    // Dropping the reporter makes RunQueryReporting build a new one on the next hosted turn.
    reporting.reset();
    if (server.Interface().IsActive())
        LogToEngine("Network server: stopped");
    // Stop is called even on an inactive server; only the log line depends on the server being
    // active.
    server.Stop();
}

bool GameNetwork::Connect(const char* address)
{
    // The refusal flag covers only this attempt; ClientReceivePackets sets it when the attempt is
    // refused.
    attemptRefused = false;
    // The server must know the host's own client's port before its request arrives: told after,
    // the request could meet a slot 0 still kept for nobody and be seated above it, and the next
    // guest be refused as if the server were full.
    const auto bound = [this](std::uint16_t port) {
        // The callback gets the client's local port once it is bound, before the connection
        // request goes out.
        if (ownSlotKept && server.Interface().IsActive())
            server.Interface().KeepFirstSlot(port);
    };
    const bool started = client.Connect(address, bound);
    if (!started)
        LogToEngine("Network client: could not start connecting to %s", address ? address : "");
    return started;
}

void GameNetwork::KeepOwnSlot(bool keep)
{
    // Keeping the slot needs a running server. A client that is neither connected nor connecting
    // keeps it under port 0.
    ownSlotKept = keep && server.Interface().IsActive();
    if (!ownSlotKept)
        server.Interface().ReleaseFirstSlot();
    else
        server.Interface().KeepFirstSlot(client.Interface().IsConnected() || client.Interface().IsConnecting()
                                             ? client.Interface().GetLocalPort()
                                             : 0);
}

void GameNetwork::Disconnect()
{
    if (client.Interface().IsConnected())
        LogToEngine("Network client: disconnecting");
    client.Disconnect();
}

std::uint32_t GameNetwork::Time()
{
    return platform::net::GetTime();
}

void GameNetwork::ReceivePackets()
{
    // The client side goes first, so the host's queued own reports are applied before new client
    // records reach the server dispatcher.
    ClientReceivePackets();
    if (server.Interface().IsActive())
        ServerReceivePackets();
}

bool GameNetwork::KickPlayer(int slot)
{
    // Without a running server nobody is kicked and the result is false.
    return server.Interface().IsActive() &&
           administration::ServerKickPlayer(server, client, *slots, mission.roster, shell, slot);
}

void GameNetwork::BanPlayer(int slot, bool exactAddress)
{
    if (server.Interface().IsActive())
        administration::ServerBanPlayer(server, client, *slots, mission.roster, shell, slot, exactAddress);
}

bool GameNetwork::SendToClients(const void* data, std::size_t length, std::uint16_t except,
                                platform::net::PacketPriority priority, platform::net::PacketReliability reliability,
                                int channel)
{
    const bool sent = server.SendToAllExcept(data, length, except, priority, reliability, channel);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const int id = protocol::RecordId(bytes, length);
    // The record is queued only while hosting without a connected own client. A failed id read
    // (negative) is never queued. The send result does not depend on the queueing.
    if (id >= 0 && handlers::IsReport(std::uint8_t(id)) && server.Interface().IsActive() &&
        OwnSlot() == protocol::NoPlayer)
        ownReports.emplace_back(bytes, bytes + length);
    return sent;
}

void GameNetwork::ApplyOwnRecord(const std::uint8_t* data, std::size_t length)
{
    const int id = protocol::RecordId(data, length);
    // Records without a table row, or whose remote id has no own handler, are dropped silently.
    const protocol::MessageRow* row = id >= 0 ? protocol::FindMessage(std::uint8_t(id)) : nullptr;
    if (!row || !ownDispatch.Has(row->remoteId))
        return;
    std::vector<std::uint8_t> record(data, data + length);
    // The copy gets the id under which the other side receives this record, so ownDispatch handles
    // it as if it had come from the network.
    protocol::RewriteRecordId(record.data(), record.size(), row->remoteId);
    ownDispatch.Dispatch(record.data(), record.size());
}

void GameNetwork::ApplyOwnReports()
{
    // Taken out first: a report applied may send another (the hit that kills reports the death),
    // which waits for the next turn as it would on its way to a client.
    std::vector<std::vector<std::uint8_t>> due;
    // Swapping leaves ownReports empty, so reports sent during this loop collect there for the
    // next turn.
    due.swap(ownReports);
    for (std::vector<std::uint8_t>& record : due)
        clientDispatch.Dispatch(record.data(), record.size());
}

void GameNetwork::ClientReceivePackets()
{
    // Cleared first, so only requests made by this turn's handlers count.
    sessionEnd = {};
    ApplyOwnReports();
    while (Packet* packet = client.Receive()) {
        const protocol::DispatchResult result = clientDispatch.Dispatch(*packet);
        // A handler that pushed its packet back has handed it to the layer again.
        if (result.keep)
            break;
        // A kept packet is neither freed nor followed by further reads this turn.
        client.DeallocatePacket(packet);
        // A game record for a level that does not run yet ends the turn, as does the session's end.
        if (result.outcome == protocol::Outcome::NotRunning || sessionEnd.requested)
            break;
    }
    // The disconnect happens after the loop, so no handler reads from a client that is already
    // closed.
    if (sessionEnd.requested && client.Interface().IsConnected())
        client.Disconnect();
    // attemptRefused is set only for a refused connection attempt that ended the session, not for
    // the end of a running game.
    if (sessionEnd.requested && sessionEnd.attemptOnly && sessionEnd.refusal)
        attemptRefused = true;
    handlers::EndClientSession(sessionEnd, mission.match, shell);
    // Cleared again so that a later read in the same frame does not see this session end.
    sessionEnd = {};
    // A map change unloads and loads levels: only once the loop is done with its packets.
    handlers::ApplyPendingMapChange(mapChanges, mission.match, mission.life);
    handlers::ApplyPendingSaves(saveDownloads, mission, shell, this);
    // The periodic sends run last, after any map change or save has been applied.
    periodicSends.Run(client, mission.match, mission.life, mission.roster.Roster(), server.Interface().IsActive());
}

void GameNetwork::PublishMap(const char* path)
{
    // A null path or an inactive server changes nothing. A path too long for mapPath is cut short
    // by snprintf.
    if (!path || !server.Interface().IsActive())
        return;
    ServerSettings settings;
    NetworkServer::GetServerSettings(&settings);
    std::snprintf(settings.mapPath, sizeof settings.mapPath, "%s", path);
    server.SetServerSettings(&settings);
    // Browsers learn of the new map at once rather than at the next regular heartbeat.
    if (reporting)
        reporting->StateChanged();
}

void GameNetwork::PublishLevelSeed(std::uint32_t seed)
{
    if (server.Interface().IsActive())
        server.Interface().SetLevelSeed(seed);
}

bool GameNetwork::RequestFiles()
{
    return client.Interface().IsConnected() && client.RequestFiles();
}

protocol::ScoreTableRecord GameNetwork::MatchScores() const
{
    // The mission keeps the table as the score record lays it out.
    const MissionRoster& roster = mission.roster.Roster();
    protocol::ScoreTableRecord scores;
    // The raw table bytes are read as the score record's fields; a failed read gives an empty
    // record.
    protocol::FieldReader reader(roster.scoreTable, sizeof roster.scoreTable);
    protocol::ScoreTableRecord::Fields(scores, reader);
    return reader.Failed() ? protocol::ScoreTableRecord{} : scores;
}

void GameNetwork::RunQueryReporting()
{
    // Reporting runs only while a listed callback exists and returns true.
    if (!queryListing.listed || !queryListing.listed())
        return;
    // The reporter is built on the first listed turn; the master address is read once, at that
    // time.
    if (!reporting) {
        QueryReporting::Place place;
        place.gameName = queryListing.gameName;
        place.masterPort = queryListing.masterPort;
        if (queryListing.masterAddress)
            place.masterAddress = queryListing.masterAddress();
        reporting = std::make_unique<QueryReporting>(server, *slots, [this] { return MatchScores(); }, place,
                                                     [] { return platform::net::GetTime(); }, LogLine);
    }
    reporting->Process();
}

void GameNetwork::ServerReceivePackets()
{
    RunQueryReporting();
    while (Packet* packet = server.Receive()) {
        // An empty packet is dispatched normally and does not count as the stop byte.
        if (packet->length > 0 && packet->data[0] == kLoopStop) {
            server.DeallocatePacket(packet);
            break;
        }
        const protocol::DispatchResult result = serverDispatch.Dispatch(*packet);
        if (result.keep)
            break;
        server.DeallocatePacket(packet);
    }
    // Score sends run once per hosted turn, after the packet loop.
    scoreSends.Run(server, std::uint16_t(client.GetPlayerIndex()), mission.life, mission.roster.Roster());
}


std::uint16_t GameNetwork::OwnSlot()
{
    return client.Interface().IsConnected() ? std::uint16_t(client.GetPlayerIndex()) : protocol::NoPlayer;
}

bool GameNetwork::ChatAudience(const protocol::ChatRecord& line, std::vector<std::uint16_t>& players)
{
    // The list is emptied first, so a refused line leaves no recipients.
    players.clear();
    if (const std::string why = handlers::CheckChatTarget(line); !why.empty()) {
        LogToEngine("<Network/Server> Chat not sent: %s", why.c_str());
        return false;
    }
    // The host's own client is served here, not through the network.
    players = handlers::ChatRecipients(chatLinks, line, OwnSlot());
    return true;
}

void GameNetwork::ShowChat(const protocol::ChatRecord& line) { handlers::ShowChat(mission.chat, shell, line); }

bool GameNetwork::IsPlayerConnected(int slot)
{
    // A negative slot or one at or above PlayerSlots counts as not connected.
    return server.Interface().IsActive() && slot >= 0 && slot < protocol::PlayerSlots &&
           !server.IsPlayerSlotFree(std::uint16_t(slot));
}

int GameNetwork::PlayerPing(int slot)
{
    if (slot < 0 || slot >= protocol::PlayerSlots)
        return 0;
    // The host's measured ping comes first. A client uses the ping the host reported, and without
    // either the result is 0.
    if (server.Interface().IsActive())
        return server.GetLastPing(std::uint16_t(slot));
    if (client.Interface().IsConnected())
        return client.GetPlayerPing(std::uint16_t(slot));
    return 0;
}

void GameNetwork::KickSlot(int slot) { KickPlayer(slot); }

std::vector<std::uint8_t> GameNetwork::ServerSettingsRecord()
{
    // No server running gives an empty record.
    if (!server.Interface().IsActive())
        return {};
    ServerSettings settings;
    NetworkServer::GetServerSettings(&settings);
    return settings.WriteRecord();
}

std::uint16_t GameNetwork::AllowedPlayers()
{
    // 0 while no server runs.
    return server.Interface().IsActive() ? server.GetAllowedPlayers() : 0;
}
