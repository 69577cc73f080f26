#pragma once

#include <cstdint>
#include <vector>

class CommandNetwork;
class SessionSends;

// What the mission drives of the game's network client and server. The networking of the game
// sits above the mission: the program makes it at start-up and hands it down
// (MissionState::SetNetwork), so that starting, joining and the per-frame receive loops reach it.
class MissionNetwork {
public:
    virtual ~MissionNetwork() = default;

    // Starts this machine's server for up to maxPlayers players; false when it does not start.
    virtual bool StartServer(std::uint16_t maxPlayers) = 0;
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

    // The host's map changes: the change-map record to every player, and the map the host now
    // plays published with its settings for the clients that join later. Nothing without a server.
    virtual void SendChangeMap(const char*) = 0;
    virtual void PublishMap(const char*) = 0;
    // The seed of the level's random choices: the host publishes the one of the level it plays to
    // every client (and those that join later); a client reads the one its host published last,
    // 0 before any arrived.
    virtual void PublishLevelSeed(std::uint32_t) = 0;
    virtual std::uint32_t HostLevelSeed() = 0;
    // Asks the host for its data files (they land below "MultiTXT"); false when the request
    // cannot go out.
    virtual bool RequestFiles() = 0;
    // What the chat commands and the votes send; null: nothing.
    virtual CommandNetwork* Commands() = 0;

    // --- Chat ---
    // A line typed on this machine's client, to the host: target -1 everybody, else a team, or with
    // the private flag a player slot. Nothing without a connection.
    virtual void ClientSendChat(const char*, std::int16_t, bool) = 0;
    // The host's own line, sent as the server's to the same recipients and shown here too.
    virtual void ServerSendChat(const char*, std::int16_t, bool) = 0;
    // The local player's character starts or stops typing.
    virtual void ClientSendTypingState(std::uint16_t, bool) = 0;

    // --- Saved games of a network game ---
    // A client asks the host for the running game (94) and for its automatic save (179), and tells
    // it that the automatic save is loaded (174); false when the record cannot go out.
    virtual bool RequestRunningGame() = 0;
    virtual bool RequestAutoSave() = 0;
    virtual void SendAutoSaveLoaded() = 0;
    // The host: whether a player slot has a connected player, and kicking the slot's player.
    virtual bool IsPlayerConnected(int) = 0;
    // A player slot's ping in milliseconds for the scoreboard: the server's last ping of the slot
    // when hosting, else the client's table entry; 0 without a network.
    virtual int PlayerPing(int) = 0;
    virtual void KickSlot(int) = 0;
    // The host's published settings as their record, and the players it allows; none without a server.
    virtual std::vector<std::uint8_t> ServerSettingsRecord() = 0;
    virtual std::uint16_t AllowedPlayers() = 0;

    // The map cycle: the host's word that its map has ended (every client starts the
    // intermission), and a client's ready toggle for the next map, to the host. Nothing without
    // a server or a connection.
    virtual void SendMapCycle() = 0;
    virtual void SendReadyToggle() = 0;
    // A join's question for the host's game version (the answer lands in the session).
    virtual void SendHello() = 0;

    // --- Spectators ---
    // The local player's squads leave the game (he spectates), named by his soldier.
    virtual void ClientSendRemoveSquads(std::uint16_t) = 0;

    // What the host tells its players of its game's state (pause, start, mission running); null:
    // nothing.
    virtual SessionSends* Sessions() = 0;
};
