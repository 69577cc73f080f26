/*
 * Declares the transport that session sends use with the game's single client and server. Each
 * override forwards to the GameNetwork held by reference, whose lifetime the caller must keep
 * longer than this object's.
 */
#pragma once

#include "multiplayer/senders/SessionTransport.h"

// A forward declaration is enough because only a reference is stored.
class GameNetwork;

// The session's transport over the game's one client and one server.
class GameNetworkTransport : public SessionTransport {
public:
    // Binds the reference and does nothing else. The transport neither owns nor checks the
    // network.
    explicit GameNetworkTransport(GameNetwork& network) : network(network) {}

    std::uint32_t Time() override;
    int AveragePing() override;
    void GetServerSettings(ServerSettings& settings) override;
    std::uint32_t SynchronizedRandomInteger() override;
    void SetSynchronizedRandomInteger(std::uint32_t value) override;
    bool SendToServer(const void* data, std::size_t length, platform::net::PacketPriority priority,
                      platform::net::PacketReliability reliability, int channel) override;
    bool SendToClients(const void* data, std::size_t length, std::uint16_t except, platform::net::PacketPriority priority,
                       platform::net::PacketReliability reliability, int channel) override;
    bool SendToPlayer(const void* data, std::size_t length, std::uint16_t slot, platform::net::PacketPriority priority,
                      platform::net::PacketReliability reliability, int channel) override;
    bool SendToClientsNear(const void* data, std::size_t length, const Vector3& position,
                           const protocol::MessageRow& row) override;
    void ApplyOwnRecord(const void* data, std::size_t length) override;
    bool CallOnServer(const char* name, const void* data, std::uint32_t bits, platform::net::PacketPriority priority,
                      platform::net::PacketReliability reliability, int channel) override;
    bool CallOnClients(const char* name, const void* data, std::uint32_t bits, platform::net::PacketPriority priority,
                       platform::net::PacketReliability reliability, int channel) override;

private:
    // It is never reseated, so one transport serves one GameNetwork for its whole life.
    GameNetwork& network;
};
