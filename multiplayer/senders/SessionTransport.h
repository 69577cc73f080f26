#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/Vector.h"
#include "platform/net/NetTypes.h"

struct ServerSettings;

namespace protocol {
struct MessageRow;
}

// What the running level's session needs of the game's client and server: the clock, the host's
// settings, the synchronised random integer and the two ways out (to the server, and from the host
// to every client, each on the ordering channel its record's row gives, and the named remote
// procedures through this machine's client). The game's network answers it (GameNetworkTransport); tests record what goes
// out.
class SessionTransport {
public:
    virtual ~SessionTransport() = default;

    virtual std::uint32_t Time() = 0;
    // This machine's client's average round trip to its server, in milliseconds.
    virtual int AveragePing() { return 0; }
    // The hosting machine's own settings, or the client's copy of the host's.
    virtual void GetServerSettings(ServerSettings& settings) = 0;
    // The value every machine reseeds its synchronised generator with; the host sets it.
    virtual std::uint32_t SynchronizedRandomInteger() = 0;
    virtual void SetSynchronizedRandomInteger(std::uint32_t value) = 0;
    // A record from this machine's client to the server (a host's own client too).
    virtual bool SendToServer(const void* data, std::size_t length, platform::net::PacketPriority priority,
                              platform::net::PacketReliability reliability, int channel) = 0;
    // A record from the host to every client but the slot (0xFFFF: none left out).
    virtual bool SendToClients(const void* data, std::size_t length, std::uint16_t except,
                               platform::net::PacketPriority priority, platform::net::PacketReliability reliability,
                               int channel) = 0;
    // A record from the host to the one player of the slot.
    virtual bool SendToPlayer(const void* data, std::size_t length, std::uint16_t slot,
                              platform::net::PacketPriority priority, platform::net::PacketReliability reliability,
                              int channel) = 0;
    // A record from the host to the players near a moving character, as the row relays it (its
    // priority, its relay's reliability and reach), the host's own client left out.
    virtual bool SendToClientsNear(const void* data, std::size_t length, const Vector3& position,
                                   const protocol::MessageRow& row) = 0;
    // A record this machine has just sent that its sender applies itself (the hits and deaths it
    // reports), applied here at once; anything else is left alone.
    virtual void ApplyOwnRecord(const void* data, std::size_t length)
    {
        (void)data;
        (void)length;
    }
    // A named remote procedure from this machine's client to the server, without a time stamp.
    virtual bool CallOnServer(const char* name, const void* data, std::uint32_t bits,
                              platform::net::PacketPriority priority, platform::net::PacketReliability reliability,
                              int channel) = 0;
    // A named remote procedure from the host's server to every client but the host's own, without
    // a time stamp.
    virtual bool CallOnClients(const char* name, const void* data, std::uint32_t bits,
                               platform::net::PacketPriority priority, platform::net::PacketReliability reliability,
                               int channel) = 0;
};
