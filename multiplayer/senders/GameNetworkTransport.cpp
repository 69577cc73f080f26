/*
 * Implements SessionTransport by forwarding each call to the GameNetwork's client or server. Calls
 * that reach the clients first check that the server interface is active and return false
 * otherwise. They pass the host's own client's slot, or a no-player value when that client isn't
 * connected. Settings are read from the server side on a host and from the client's copy
 * elsewhere.
 */
#include "multiplayer/senders/GameNetworkTransport.h"

#include "multiplayer/GameNetwork.h"
#include "multiplayer/ServerSettings.h"
#include "multiplayer/handlers/MovementHandlers.h"
#include "protocol/MessageTable.h"

std::uint32_t GameNetworkTransport::Time() { return network.Time(); }

int GameNetworkTransport::AveragePing() { return network.Client().GetAveragePing(); }

// The server interface being active decides the source: the host reads the server's settings, and
// a plain client reads the copy its client holds.
void GameNetworkTransport::GetServerSettings(ServerSettings& settings)
{
    if (network.Server().Interface().IsActive())
        NetworkServer::GetServerSettings(&settings);
    else
        network.Client().GetServerSettings(&settings);
}

// The host's own client receives the value from its own server like every other client, so every
// machine reads it from its client.
std::uint32_t GameNetworkTransport::SynchronizedRandomInteger() { return network.Client().GetSynchronizedRandomInteger(); }

void GameNetworkTransport::SetSynchronizedRandomInteger(std::uint32_t value)
{
    // Only the server side is written. Readers, the host included, get the value back through
    // SynchronizedRandomInteger on their client.
    network.Server().Interface().SetSynchronizedRandomInteger(value);
}

bool GameNetworkTransport::SendToServer(const void* data, std::size_t length, platform::net::PacketPriority priority,
                                        platform::net::PacketReliability reliability, int channel)
{
    return network.Client().Send(data, length, priority, reliability, channel);
}

bool GameNetworkTransport::SendToClients(const void* data, std::size_t length, std::uint16_t except,
                                         platform::net::PacketPriority priority,
                                         platform::net::PacketReliability reliability, int channel)
{
    return network.SendToClients(data, length, except, priority, reliability, channel);
}

bool GameNetworkTransport::SendToPlayer(const void* data, std::size_t length, std::uint16_t slot,
                                        platform::net::PacketPriority priority,
                                        platform::net::PacketReliability reliability, int channel)
{
    return network.Server().SendToPlayer(data, length, slot, priority, reliability, channel);
}

// Returns false without relaying when this machine isn't serving; otherwise it returns true
// whatever the relay did. Priority and reliability come from the row's relay parameters, and the
// radius from the row and the mission's level.
bool GameNetworkTransport::SendToClientsNear(const void* data, std::size_t length, const Vector3& position,
                                             const protocol::MessageRow& row)
{
    if (!network.Server().Interface().IsActive())
        return false;
    NetworkClient& own = network.Client();
    // protocol::NoPlayer stands for the host's slot when its own client isn't connected.
    const std::uint16_t ownSlot = own.Interface().IsConnected() ? own.GetPlayerIndex() : protocol::NoPlayer;
    const protocol::SendParameters relay = row.RelayParameters();
    const SessionAccess& mission = network.Mission();
    handlers::RelayByDistance(network.Server(), mission.roster, network.Shell(), static_cast<const std::uint8_t*>(data),
                              length, ownSlot, relay.priority, relay.reliability, position, handlers::RelayRadius(row, mission.level));
    return true;
}

void GameNetworkTransport::ApplyOwnRecord(const void* data, std::size_t length)
{
    network.ApplyOwnRecord(static_cast<const std::uint8_t*>(data), length);
}

bool GameNetworkTransport::CallOnServer(const char* name, const void* data, std::uint32_t bits,
                                        platform::net::PacketPriority priority,
                                        platform::net::PacketReliability reliability, int channel)
{
    // Goes through the client even on the host, whose own client is connected to its server.
    return network.Client().Interface().Rpc(name, data, bits, priority, reliability, channel, false);
}

bool GameNetworkTransport::CallOnClients(const char* name, const void* data, std::uint32_t bits,
                                         platform::net::PacketPriority priority,
                                         platform::net::PacketReliability reliability, int channel)
{
    if (!network.Server().Interface().IsActive())
        return false;
    NetworkClient& own = network.Client();
    // Here the no-player value is platform::net::kNoPlayerIndex.
    const std::uint16_t ownSlot = own.Interface().IsConnected() ? own.GetPlayerIndex() : platform::net::kNoPlayerIndex;
    return network.Server().Interface().Rpc(name, data, bits, priority, reliability, channel, ownSlot, true, false);
}
