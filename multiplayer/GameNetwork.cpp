#include "multiplayer/GameNetwork.h"

#include "app/framework/Application.h"
#include "engine/core/EngineLog.h"
#include "mission/MissionState.h"
#include "multiplayer/Administration.h"
#include "multiplayer/handlers/ConnectionHandlers.h"
#include "platform/net/NetClock.h"

#include <string>

namespace ev = platform::net::event;
using platform::net::Packet;

// What one turn of the client loop carries from packet to packet.
struct ClientLoopState {
    bool stop = false; // a handler pushed its packet back
    handlers::ClientSessionEnd end;
};

namespace {

constexpr std::uint16_t kLocalPlayerSlots = platform::net::kMaxPlayers;
constexpr int kLoopStop = 27;

// The record's identifier: byte 0, or byte 5 behind a time stamp. -1 for a record too short to
// hold it.
int RecordId(const Packet& packet)
{
    if (packet.length == 0)
        return -1;
    if (packet.data[0] != ev::kTimestamp)
        return packet.data[0];
    return packet.length > 5 ? packet.data[5] : -1;
}

bool IsFileTransfer(int id) { return id >= 32 && id <= 36; }

} // namespace

GameNetwork::GameNetwork(const platform::net::PeerConfig& config) : client(config), server(config) {}

GameNetwork::~GameNetwork()
{
    if (client.Interface().IsConnected())
        client.Disconnect();
    if (server.Interface().IsActive())
        server.Stop();
}

void GameNetwork::UsePort(std::uint16_t serverPort)
{
    server.SetPort(serverPort);
    client.SetPorts(serverPort, 0);
    usedPort = true;
}

bool GameNetwork::StartServer(std::uint16_t maxPlayers)
{
    if (!banListLoaded) {
        banListLoaded = true;
        const int entries = administration::LoadBanFile(server.Interface());
        if (entries > 0)
            LogToEngine("Network server: %d entries of %s in the ban list", entries, administration::kBanFile);
    }
    bool started = server.Start(maxPlayers);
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
    if (server.Interface().IsActive())
        LogToEngine("Network server: stopped");
    server.Stop();
}

bool GameNetwork::Connect(const char* address)
{
    const bool started = client.Connect(address);
    if (!started)
        LogToEngine("Network client: could not start connecting to %s", address ? address : "");
    return started;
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
    ClientReceivePackets();
    if (server.Interface().IsActive())
        ServerReceivePackets();
}

bool GameNetwork::KickPlayer(int slot)
{
    return server.Interface().IsActive() && administration::ServerKickPlayer(server, slot);
}

void GameNetwork::BanPlayer(int slot, bool exactAddress)
{
    if (server.Interface().IsActive())
        administration::ServerBanPlayer(server, slot, exactAddress);
}

void GameNetwork::LogUnhandled(std::bitset<256>& logged, const char* side, int id)
{
    if (id < 0) {
        LogToEngine("%s dropped a record too short for its identifier", side);
        return;
    }
    if (logged.test(std::size_t(id)))
        return;
    logged.set(std::size_t(id));
    LogToEngine("%s unknown packet error: type %i", side, id);
}

bool GameNetwork::ValidWithoutLevel(int id)
{
    switch (id) {
    case 70: case 98: case 99: case 130: case 131: case 133: case 170: case 173: case 179: case 184: case 186:
    case 200:
        return true;
    default:
        return (id >= 147 && id <= 151) || (id >= 154 && id <= 159) || id == 162;
    }
}

bool GameNetwork::DispatchClientGame(Packet& packet, int id, ClientLoopState& state)
{
    switch (id) {
    case 99:
        handlers::OnClientScoreTable(packet);
        return true;
    case 147:
        handlers::OnClientOtherKicked(packet);
        return true;
    case 200:
        handlers::OnClientKicked(state.end);
        return true;
    default:
        return false;
    }
}

void GameNetwork::ClientReceivePackets()
{
    ClientLoopState state;
    const bool levelRunning = MissionState::Instance()->IsLevelRunning();
    while (Packet* packet = client.Receive()) {
        state.stop = false;
        const int id = RecordId(*packet);
        if (id < 0) {
            LogUnhandled(clientUnhandled, "Client", id);
        } else if (handlers::OnClientEvent(client, *packet, id, state.end)) {
        } else if (IsFileTransfer(id) || id == 53 || id == 60 || id == 65) {
            // The file transfer is the session's to start; its records pass unused until it does.
        } else if (levelRunning && (id == 49 || id == 61 || id == 63)) {
        } else if (!ValidWithoutLevel(id) && !levelRunning && id > ev::kModifiedPacket) {
            // A game record for a level that does not run yet: dropped, and the rest waits.
            client.DeallocatePacket(packet);
            break;
        } else if (!DispatchClientGame(*packet, id, state)) {
            LogUnhandled(clientUnhandled, "Client", id);
        }
        if (state.stop)
            break;
        client.DeallocatePacket(packet);
        if (state.end.requested)
            break;
    }
    handlers::EndClientSession(state.end);
}

bool GameNetwork::DispatchServerGame(Packet& packet, int id)
{
    switch (id) {
    case 71:
        administration::ServerOnHealthPacket(server, packet.playerIndex, packet.data, packet.length);
        return true;
    default:
        return false;
    }
}

void GameNetwork::ServerReceivePackets()
{
    while (Packet* packet = server.Receive()) {
        const int id = RecordId(*packet);
        if (id == kLoopStop) {
            server.DeallocatePacket(packet);
            break;
        }
        if (id < 0) {
            LogUnhandled(serverUnhandled, "Server", id);
        } else if (handlers::OnServerEvent(server, *packet, id)) {
        } else if (IsFileTransfer(id)) {
        } else if (id == 49 || id == 55 || (id >= 60 && id <= 65 && id != 61 && id != 63)) {
        } else if (!DispatchServerGame(*packet, id)) {
            LogUnhandled(serverUnhandled, "Server", id);
        }
        server.DeallocatePacket(packet);
    }
}
