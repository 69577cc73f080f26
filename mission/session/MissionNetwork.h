#pragma once

#include "app/framework/NetworkRole.h"

#include <cstdint>
#include <vector>

class CommandNetwork;
class NetworkSession;

namespace protocol {
struct ChatRecord;
}

// What the mission drives of the game's network client and server. The networking of the game
// sits above the mission: the program makes it at start-up and hands it down
// (MissionState::SetNetwork), so that starting, joining and the per-frame receive loops reach it.
class MissionNetwork {
public:
    virtual ~MissionNetwork() = default;

    // Starts this machine's server for up to maxPlayers players; false when it does not start.
    virtual bool StartServer(std::uint16_t maxPlayers) = 0;
    // The running server takes up to maxPlayers players from now on (more than it holds: all).
    virtual void SetAllowedPlayers(std::uint16_t) {}
    // While kept, the server holds slot 0 for this machine's own client, which a host asks for only
    // when it starts its game: a player who joins before takes a slot above it. A host that plays
    // no player of its own (dedicated) lets it go.
    virtual void KeepOwnSlot(bool) {}
    virtual void StopServer() = 0;
    virtual bool IsServerActive() = 0;
    // Starts connecting this machine's client to the address; false when the attempt cannot begin.
    virtual bool Connect(const char* address) = 0;
    virtual void Disconnect() = 0;
    // The client is connected (a host's own client to its own server too).
    virtual bool IsClientConnected() = 0;
    // Whether the client's connection attempt still waits for the server's answer (neither accepted
    // nor refused yet). A network that cannot tell keeps the caller waiting.
    virtual bool IsClientAttemptOpen() = 0;
    // The client's receive loop and, while hosting, the server's, once each.
    virtual void ReceivePackets() = 0;
    // The networking clock, in milliseconds.
    virtual std::uint32_t Time() = 0;

    // The host's map now played, published with its settings for the clients that join later.
    // Nothing without a server.
    virtual void PublishMap(const char*) = 0;
    // The seed of the level's random choices: the host publishes the one of the level it plays to
    // every client (and those that join later); a client reads the one its host published last,
    // 0 before any arrived.
    virtual void PublishLevelSeed(std::uint32_t) = 0;
    virtual std::uint32_t HostLevelSeed() = 0;
    // Asks the host for its data files (they land below "MultiTXT"); false when the request
    // cannot go out.
    virtual bool RequestFiles() = 0;
    // The host offers a file its loaded mission names to the clients that ask for the data files.
    virtual void OfferMissionFile(const char*) {}
    // The host's administration that the chat commands and the votes use; null: nothing.
    virtual CommandNetwork* Commands() = 0;

    // The one way a record of the message table goes out, in its direction (to the host, to every
    // player, to one player): the same session the level's objects send through. Nothing goes
    // while the game is not networked, and nothing to the players but from the host.
    virtual NetworkSession& Session() = 0;
    // This machine's client's player slot on the host; 0xFFFF while it has none.
    virtual std::uint16_t OwnSlot() = 0;

    // --- Chat ---
    // The players a host's own line reaches (everybody, a team, or one player in private), its
    // own client left out; false, with the reason logged, for a line that names no proper
    // audience.
    virtual bool ChatAudience(const protocol::ChatRecord& line, std::vector<std::uint16_t>& players) = 0;
    // Shows a line as this machine's player sees it: on the screen, in the log, heard.
    virtual void ShowChat(const protocol::ChatRecord& line) = 0;

    // --- Players ---
    // The host: whether a player slot has a connected player, and kicking the slot's player.
    virtual bool IsPlayerConnected(int) = 0;
    // A player slot's ping in milliseconds for the scoreboard: the server's last ping of the slot
    // when hosting, else the client's table entry; 0 without a network.
    virtual int PlayerPing(int) = 0;
    virtual void KickSlot(int) = 0;
    // The host's published settings as their record, and the players it allows; none without a server.
    virtual std::vector<std::uint8_t> ServerSettingsRecord() = 0;
    virtual std::uint16_t AllowedPlayers() = 0;
};

// The player slots the host's server has a connected player in (its own client's among them);
// 0 without a network.
int CountConnectedPlayers(MissionNetwork* network);

// Whether this machine's own network client plays: a client's always, a host's unless it serves
// alone (without a network, alone). The help and the scoreboard show the player's side by it.
bool OwnClientConnected(NetworkRole role, MissionNetwork* network);
