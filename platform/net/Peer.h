#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/BanList.h"
#include "platform/net/NetTypes.h"
#include "platform/net/PeerConfig.h"
#include "platform/net/Wire.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetPacket;
struct _ENetEvent;

namespace platform::net {

class LinkConditioner;

// The core under the client and server interfaces. A service thread owns the ENet host, so the
// connection stays alive while the main thread is busy; the main thread sends directly under the
// host's lock and pumps the host itself in Receive when the thread is not on it. Records and remote
// procedure calls reach the game only through Receive, on the caller's thread.
//
// Reliability and ordering channel c (0-31) map onto ENet channels:
//   ReliableOrdered     -> ENet reliable on channel c (ENet orders reliable packets per channel)
//   UnreliableSequenced -> ENet unreliable on channel 32 + c (ENet drops stale ones per channel)
//   ReliableSequenced   -> ENet reliable on channel 64 + c: nothing is lost and nothing older
//                          follows something newer, which keeps both promises of the class
//   Reliable            -> ENet reliable on channel 96 for every c: the class promises no order,
//                          and ENet's order is one that it allows
//   Unreliable          -> ENet unsequenced on channel 97
//   the layer's control -> ENet reliable on channel 98
// Priorities: a reliable frame of medium or low priority longer than wire::kSliceBytes is held by
// the layer and handed to ENet a slice at a time, while what ENet has of that connection and not
// yet seen acknowledged stays under half its window, so records of high priority (sent to ENet at
// once) always find room in the window and pass a bulk transfer. A record that must stay in order
// behind a held one (the same ordered ENet channel) is held behind it, whatever its priority.
class Peer {
public:
    Peer(InterfaceKind role, PeerConfig config);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Server: listens on the port for up to allowedPlayers players.
    bool Start(std::uint16_t allowedPlayers, std::uint16_t port);
    // Client: connects from clientPort (0: any) to host:serverPort; true when the attempt started.
    // bound, when given, learns the local port taken before the connection request leaves.
    bool Connect(const std::string& host, std::uint16_t serverPort, std::uint16_t clientPort,
                 const std::function<void(std::uint16_t)>& bound = {});
    // Ends every connection, waiting up to blockMs for the far ends to learn of it.
    void Disconnect(std::uint32_t blockMs);

    bool IsActive() const { return active.load(); }
    bool IsConnected() const { return connected.load(); }
    // A client from Connect until the server accepted it or the attempt failed.
    bool IsConnecting() const { return connecting.load(); }
    std::uint16_t LocalPort() const { return localPort; }

    // Sends a record to one player (index), or to every accepted player except one (except may be
    // kNoPlayerIndex). A client's records always go to its server. False for a refused call.
    bool Send(const void* data, std::size_t length, PacketPriority priority, PacketReliability reliability,
              int channel, std::uint16_t target, bool broadcast);
    bool Rpc(const std::string& name, const void* data, std::uint32_t bitLength, PacketPriority priority,
             PacketReliability reliability, int channel, std::uint16_t target, bool broadcast, bool timestamp);

    Packet* Receive();
    void DeallocatePacket(Packet* packet);
    void PushBackPacket(Packet* packet);

    // Before Start or Connect only.
    bool RegisterRpc(const std::string& name, RpcHandler handler);

    // Server administration.
    bool Kick(std::uint16_t index);
    bool AddBan(const std::string& entry);
    void RemoveBan(const std::string& entry);
    void ClearBans();
    bool IsBanned(const std::string& address) const;
    void SetPassword(const std::string& text);
    std::string Password() const;
    void SetAllowedPlayers(std::uint16_t count);
    std::uint16_t AllowedPlayers() const;
    // Server: while kept, slot 0 waits for the host's own client, the one greeting from the
    // loopback at ownClientPort (0: it has not begun connecting), and counts as taken for every
    // other player, who takes a slot above it. Start ends the keeping.
    void KeepFirstSlot(std::uint16_t ownClientPort);
    void ReleaseFirstSlot();
    std::uint16_t ConnectedPlayers() const;
    PlayerId PlayerIdFromIndex(std::uint16_t index) const;
    std::uint16_t IndexFromPlayerId(PlayerId id) const;
    void SetStaticServerData(const std::vector<std::uint8_t>& data);
    // Sends the static data to a player that does not have it yet: each player gets it on
    // acceptance and again only after it changed.
    void SendStaticServerData(std::uint16_t index);
    void SetSynchronizedRandomInteger(std::uint32_t value);
    void SetLevelSeed(std::uint32_t value);

    // Client side.
    void SetStaticClientData(const std::vector<std::uint8_t>& data);
    std::vector<std::uint8_t> StaticServerData() const;
    std::uint32_t SynchronizedRandomInteger() const;
    std::uint32_t LevelSeed() const;
    std::uint16_t OwnIndex() const;
    PlayerId OwnPlayerId() const;
    // The server's table of its players' pings (ms), -1 for an empty slot or none received.
    int TablePing(std::uint16_t index) const;

    // Ping of one connection in ms: the last and the average of the recent ones; -1 when unknown.
    // A client's connection is index kNoPlayerIndex.
    int LastPing(std::uint16_t index) const;
    int AveragePing(std::uint16_t index) const;

    std::uint32_t Now() const { return config.clock(); }

private:
    struct Remote;
    // A received ENet packet, freed with its owner: records reach the game in the buffer ENet
    // received them in.
    struct ReleaseEnetPacket {
        void operator()(_ENetPacket* packet) const;
    };
    using ReceivedPacket = std::unique_ptr<_ENetPacket, ReleaseEnetPacket>;
    // One record on its way from the host to the game: a part of a received packet, or the
    // layer's own event in own.
    struct Queued {
        ReceivedPacket packet;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        std::vector<std::uint8_t> own;
        PlayerId id;
        std::uint16_t index = kNoPlayerIndex;
        int rpc = -1; // index of the registered procedure, or -1 for a record
        std::uint32_t rpcBits = 0;
    };
    // A packet handed to the game and the buffer its data points into. Kept for reuse once given
    // back, and all freed with the interface, held or not.
    struct Lent {
        Packet packet;
        ReceivedPacket buffer;
    };

    bool OpenHost(std::uint16_t port, std::size_t peers, const char* what);
    void CloseHost();
    static std::int64_t SteadyMicroseconds();
    bool PopQueued(Queued& item);
    void ServiceLoop();
    void MarkMainActive();
    // Services the host and hands what it gathered to the game's queue; untilRecord stops reading
    // the socket again once a record for the game is there.
    void ServiceLocked(bool untilRecord = false);
    void FlushLocked();
    void FlushBurst();
    void HandleConnect(_ENetPeer* peer);
    void HandleDisconnect(_ENetPeer* peer, std::uint32_t reason);
    void HandleReceive(_ENetPeer* peer, std::uint8_t channel, ReceivedPacket packet);
    void HandleFrame(Remote& remote, ReceivedPacket packet);
    void HandleSlice(Remote& remote, std::uint8_t channel, const std::uint8_t* data, std::size_t size);
    void HandleControl(Remote& remote, const std::uint8_t* data, std::size_t size);
    void HandleHello(Remote& remote, const std::uint8_t* data, std::size_t size);
    void HandleAccept(Remote& remote, const std::uint8_t* data, std::size_t size);
    void HandleGame(Remote& remote, ReceivedPacket packet);
    void HandleRpc(Remote& remote, ReceivedPacket packet);
    void Periodic();
    bool WindowFull() const;
    bool SendLocked(_ENetPacket* packet, PacketPriority priority, std::uint8_t channel, std::uint16_t target, bool broadcast);
    // Hands held frames of every connection to ENet as far as their windows allow.
    void FeedHeld();
    void FeedHeld(Remote& remote);
    void SendControl(Remote& remote, const std::vector<std::uint8_t>& frame);
    // Keeps a word every client shares and sends it to every player now; new players get it on
    // acceptance.
    void SetSharedWord(wire::ControlType type, std::uint32_t& word, std::uint32_t value);
    void SendNotice(std::uint8_t eventId, const Remote& about);
    void SendServerData(Remote& remote);
    void Emit(const Remote* from, std::vector<std::uint8_t> record);
    void Emit(PlayerId id, std::uint16_t index, std::vector<std::uint8_t> record);
    void EmitReceived(const Remote& from, ReceivedPacket packet, std::size_t offset, std::size_t length, int rpc,
                      std::uint32_t rpcBits);
    Packet* Lend(Queued& item);
    bool IsLent(const Packet* packet) const;
    void ReturnPushedBack();
    std::uint16_t ConnectedLocked() const;
    void EmitEvent(const Remote* from, std::uint8_t eventId);
    void ReleaseRemote(Remote& remote);
    Remote* RemoteOf(_ENetPeer* peer);
    // ENet's intercept of every datagram the host receives: the test link's faults, then the check
    // of the datagram's integrity. Non-zero makes ENet skip the datagram. A datagram that fails the
    // check is only dropped and logged: it never becomes the modified-packet event (26), which
    // would have the host kick the player whose address a forger wrote on it.
    static int InterceptHook(_ENetHost* host, _ENetEvent* event);
    int Intercept(_ENetHost* serviced);
    bool IntactDatagram(_ENetHost* serviced);
    void LogDamaged(std::uint32_t address, std::uint16_t port);
    // The server's watch over connections that have not greeted (see PeerConfig::greetingDeadlineMs).
    void WatchConnections();
    bool Ungreeted(const _ENetPeer& peer) const;
    void MakeRoomFor(std::uint32_t address, std::uint16_t port);
    // Made room for a newer connection, a connection hears that the server is full; one that did
    // not greet in time, that its greeting did not get through.
    void DropUngreeted(_ENetPeer* peer, wire::Reason reason);
    void DropLateGreeters();
    std::uint32_t ToLocalTime(const Remote& remote, std::uint32_t remoteTime) const;
    void Log(const std::string& text) const;

    const InterfaceKind role;
    PeerConfig config;

    mutable std::mutex hostMutex; // ENet is not thread-safe: every ENet call holds it
    _ENetHost* host = nullptr;
    std::unique_ptr<LinkConditioner> link;
    std::vector<std::unique_ptr<Remote>> remotes;
    std::array<Remote*, kMaxPlayers> slots{};
    std::uint16_t localPort = 0;
    std::uint16_t allowedPlayers = kMaxPlayers;
    bool firstSlotKept = false;
    std::uint16_t firstSlotPort = 0;
    std::string password;
    BanList bans; // read by the service thread as players connect
    std::vector<std::uint8_t> staticServerData;
    std::uint32_t serverDataVersion = 1; // counts the changes of staticServerData
    std::vector<std::uint8_t> staticClientData;
    std::uint32_t syncRandom = 0;
    std::uint32_t levelSeed = 0;
    std::array<std::uint16_t, kMaxPlayers> pingTable{};
    std::uint16_t ownIndex = kNoPlayerIndex;
    PlayerId ownId;
    std::uint32_t lastPingTable = 0;
    // Per ENet peer of a server's host: since when it is in use, and in which order they came.
    struct Watch {
        bool inUse = false;
        std::uint32_t since = 0;
        std::uint64_t arrival = 0;
    };
    std::vector<Watch> watches;
    std::uint64_t arrivals = 0;
    std::uint32_t ungreetedDropped = 0; // not yet logged
    std::uint32_t lastDropLog = 0;
    bool greetingsChecked = false;
    std::uint32_t lastGreetingCheck = 0;
    bool anyHeld = false; // under hostMutex: some connection holds frames back
    bool damagedLogged = false;     // under hostMutex: a damaged datagram was logged at lastDamagedLog
    std::uint32_t lastDamagedLog = 0;
    std::uint32_t damagedSince = 0; // damaged datagrams dropped since without a line

    std::atomic<bool> active{false};
    std::atomic<bool> connected{false};
    std::atomic<bool> connecting{false};
    std::uint32_t connectStarted = 0; // under hostMutex: when the client's attempt began
    std::atomic<bool> stopping{false};
    int wakeFd = -1;
    bool sentSinceService = false; // under hostMutex
    bool queuedSinceFlush = false; // under hostMutex: the layer queued something of its own
    std::atomic<bool> flushPending{false}; // records wait for the next flush
    std::atomic<std::uint32_t> flushCount{0}; // flushes so far, for the service thread to tell waiting records
    std::size_t unflushedBytes = 0; // under hostMutex
    std::size_t unflushedCommands = 0; // under hostMutex
    std::atomic<bool> mainActive{false}; // raised by a thread that sends or pumps, taken by the service thread
    std::thread service;

    // Records pass from the host to the game in batches: gathered under the host's lock while it is
    // serviced, queued at the end of the service, and taken by Receive a whole queue at a time. The
    // three vectors trade their storage, so a record in passing allocates nothing.
    std::vector<Queued> emitted; // under hostMutex
    mutable std::mutex queueMutex;
    std::vector<Queued> queue;
    std::atomic<bool> queueFilled{false}; // queue may hold records: an empty one is not locked for
    // The receiving thread's own: the batch it is taking, the packets pushed back (the last one
    // first) and the packets it was lent.
    std::vector<Queued> ready;
    std::size_t readyAt = 0;
    std::vector<Packet*> pushedBack;
    std::vector<std::unique_ptr<Lent>> lent;
    std::vector<Lent*> spare;

    std::vector<std::pair<std::string, RpcHandler>> procedures;
    bool proceduresFrozen = false;
};

} // namespace platform::net
