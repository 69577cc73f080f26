#pragma once

#include <cstdint>

#include "mission/rules/MissionRoster.h"
#include "mission/session/MissionNetwork.h"
#include "multiplayer/NetworkClient.h"
#include "multiplayer/NetworkServer.h"
#include "multiplayer/PlayerSlot.h"
#include "multiplayer/ShellOverApplication.h"
#include "multiplayer/handlers/ChatHandlers.h"
#include "multiplayer/handlers/ConnectionHandlers.h"
#include "multiplayer/handlers/MapHandlers.h"
#include "multiplayer/handlers/MatchHandlers.h"
#include "multiplayer/handlers/VoteHandlers.h"
#include "multiplayer/senders/GameNetworkTransport.h"
#include "multiplayer/senders/GameSession.h"
#include "multiplayer/handlers/SaveHandlers.h"
#include "multiplayer/senders/PeriodicSends.h"
#include "multiplayer/senders/ScoreTableSends.h"
#include "protocol/Dispatcher.h"
#include "multiplayer/query/QueryReporting.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <functional>
#include <vector>

// The game's network: its one client and its one server, made by the program at start-up and
// ended at exit, and the mission's way to them. Each receive loop dispatches through the message
// table to the handlers registered per identifier (multiplayer/handlers); a record that nothing
// handles yet is logged once per identifier.
class GameNetwork : public MissionNetwork {
public:
    // The handlers reach the running mission through `mission`, show what they show through the
    // application and read the player's name and model in his options, all of which outlive the
    // network; the player slots are installed in the application.
    GameNetwork(const SessionAccess& mission, Application& application, const Options& options,
                const platform::net::PeerConfig& config = {});
    ~GameNetwork() override;

    NetworkClient& Client() { return client; }
    NetworkServer& Server() { return server; }
    // The 32 player slots, installed in the Application when the network is made.
    PlayerSlots& Slots() { return *slots; }
    protocol::Dispatcher& ClientDispatcher() { return clientDispatch; }
    protocol::Dispatcher& ServerDispatcher() { return serverDispatch; }
    // Records of a wrong length or naming what is not there are dropped without a word and only
    // counted; on, each loop writes why to the engine log (once per identifier and kind), for a
    // developer.
    void LogDroppedRecords(bool on);
    // What the handlers reach of the running mission.
    const SessionAccess& Mission() const { return mission; }
    // What the handlers show the player and read of the player slots.
    handlers::Shell& Shell() { return shell; }

    // The server's port (0: any free one) and, with it, any free port for the client: for runs
    // of several copies on one machine. Without it the ports are 60001 and 60002, and a copy that
    // finds them taken falls back to free ones.
    void UsePort(std::uint16_t serverPort);

    bool StartServer(std::uint16_t maxPlayers) override;
    void StopServer() override;
    bool IsServerActive() override { return server.Interface().IsActive(); }
    bool Connect(const char* address) override;
    void Disconnect() override;
    bool IsClientConnected() override { return client.Interface().IsConnected(); }
    bool IsClientAttemptOpen() override { return !attemptRefused; }
    void ReceivePackets() override;
    std::uint32_t Time() override;
    void PublishMap(const char* path) override;
    void PublishLevelSeed(std::uint32_t seed) override;
    std::uint32_t HostLevelSeed() override { return client.Interface().GetLevelSeed(); }
    bool RequestFiles() override;
    void OfferMissionFile(const char* path) override { server.OfferMissionFile(path); }
    CommandNetwork* Commands() override { return &commandActions; }
    // The running level's session too: the program hands it to the mission for the level's
    // objects.
    GameSession& Session() override { return session; }
    // The one way records go out, for the host's game rules too.
    SessionTransport& Transport() { return transport; }
    // A record from the host to every client but `except` (NoPlayer: to every one). Every client
    // applies damage dealt, the host's own among them; a host without a client of its own
    // (dedicated) keeps it to apply in its client loop as that client would. False when the server
    // could not send it.
    bool SendToClients(const void* data, std::size_t length, std::uint16_t except,
                       platform::net::PacketPriority priority, platform::net::PacketReliability reliability,
                       int channel);
    std::uint16_t OwnSlot() override;
    // A record this machine sent whose sender applies it (a hit or a death it reports): applied
    // through the handlers of its own reports, under the remote identifier.
    void ApplyOwnRecord(const std::uint8_t* data, std::size_t length);

    bool ChatAudience(const protocol::ChatRecord& line, std::vector<std::uint16_t>& players) override;
    void ShowChat(const protocol::ChatRecord& line) override;

    bool IsPlayerConnected(int slot) override;
    int PlayerPing(int slot) override;
    void KickSlot(int slot) override;
    std::vector<std::uint8_t> ServerSettingsRecord() override;
    std::uint16_t AllowedPlayers() override;
    void SetAllowedPlayers(std::uint16_t count) override { server.SetAllowedPlayers(count); }
    void KeepOwnSlot(bool keep) override;

    // The loops of ReceivePackets, each once.
    void ClientReceivePackets();
    void ServerReceivePackets();

    // The query responder: runs in the server loop while listing says the host is listed, and
    // ends with the server. Null while it does not run.
    void SetQueryListing(QueryListing listing) { queryListing = std::move(listing); }
    // The names of every item definition, which the first server start of the run publishes as
    // allowed; without it the published table stays as it is.
    void SetItemNames(std::function<std::vector<std::string>()> names) { itemNames = std::move(names); }
    QueryReporting* Reporting() { return reporting.get(); }

    // The host's administration; its own player is neither kicked nor banned.
    bool KickPlayer(int slot);
    void BanPlayer(int slot, bool exactAddress);

private:
    void RegisterHandlers();
    // The reports kept by SendToClients, applied through the client loop's handlers.
    void ApplyOwnReports();

    SessionAccess mission;
    ShellOverApplication shell;
    NetworkClient client;
    NetworkServer server;
    std::shared_ptr<PlayerSlots> slots = std::make_shared<PlayerSlots>();
    protocol::Dispatcher clientDispatch;
    protocol::Dispatcher serverDispatch;
    protocol::Dispatcher ownDispatch; // this machine's own reports, as they go out
    handlers::ClientSessionEnd sessionEnd; // what the client loop's handlers asked for this turn
    bool attemptRefused = false;           // the server answered the last connection attempt with a refusal
    handlers::MapChanges mapChanges;       // the host's latest order to change map
    handlers::SaveDownloads saveDownloads; // the saved games the client loop took this turn
    // The reports sent while this host had no client of its own, for its next client loop.
    std::vector<std::vector<std::uint8_t>> ownReports;
    PeriodicSends periodicSends{shell};
    // The one way records go out, for the mission and the level's objects alike, as this
    // machine's role says.
    GameNetworkTransport transport{*this};
    struct MatchRole : NetworkRoleSource {
        const SessionMatch& match;
        explicit MatchRole(const SessionMatch& match) : match(match) {}
        NetworkRole Role() const override { return match.Role(); }
    };
    MatchRole role{mission.match};
    GameSession session{transport, role, &mission.roster};
    // What the chat commands and the votes ask of the host's administration.
    handlers::CommandActions commandActions;
    handlers::ChatLinks chatLinks;
    bool usedPort = false; // UsePort was called
    bool banListLoaded = false; // the ban list file is read at the first server start only
    bool ownSlotKept = false;   // the server keeps slot 0 for this machine's own client
    std::function<std::vector<std::string>()> itemNames;

    // The host's score table to every other player when it changed since it last went (99).
    ScoreTableSends scoreSends;

    void RunQueryReporting();
    // The match's score table, for the query's players answer.
    protocol::ScoreTableRecord MatchScores() const;
    QueryListing queryListing;
    std::unique_ptr<QueryReporting> reporting;
};
