#pragma once

// A session transport that keeps every record sent, with its parameters, and answers from set
// values.

#include <cstdint>
#include <string>
#include <vector>

#include "multiplayer/ServerSettings.h"
#include "protocol/MessageTable.h"
#include "multiplayer/senders/SessionTransport.h"

class RecordingTransport : public SessionTransport {
public:
    // The send methods fill this by aggregate initialisation in declaration order, so moving a
    // field changes what every call records. Any field a call does not name keeps its default: no
    // slot, no procedure name, zero bits, not near and not one player.
    struct Sent {
        bool toServer = false;
        std::vector<std::uint8_t> bytes;
        // Holds the excluded slot for SendToClients and the target slot for SendToPlayer. It is
        // 0xFFFF for every other call.
        std::uint16_t except = 0xFFFF;
        platform::net::PacketPriority priority{};
        platform::net::PacketReliability reliability{};
        int channel = 0;
        std::string procedure; // a named remote procedure's name; empty for a record
        std::uint32_t bits = 0; // a procedure's payload length in bits
        bool near = false;      // to the players near `position` only
        Vector3 position;
        bool onePlayer = false; // to the player of slot `except` only
    };

    std::uint32_t now = 5000;
    std::uint32_t syncInteger = 0;
    // A set integer comes straight back, as to a host's own client at once.
    bool reflectSet = true;
    // Every value passed in, in call order, including those not fed back while `reflectSet` is
    // false.
    std::vector<std::uint32_t> syncIntegersSet;
    ServerSettings settings;
    // One entry per send call, oldest first. Nothing ever clears it.
    std::vector<Sent> sent;

    std::uint32_t Time() override { return now; }
    void GetServerSettings(ServerSettings& out) override { out = settings; }
    std::uint32_t SynchronizedRandomInteger() override { return syncInteger; }
    void SetSynchronizedRandomInteger(std::uint32_t value) override
    {
        syncIntegersSet.push_back(value);
        if (reflectSet)
            syncInteger = value;
    }
    bool SendToServer(const void* data, std::size_t length, platform::net::PacketPriority priority,
                      platform::net::PacketReliability reliability, int channel) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // Copies `length` bytes from `data`. A length of zero records an empty payload.
        sent.push_back({true, {bytes, bytes + length}, 0xFFFF, priority, reliability, channel});
        return true;
    }
    bool SendToClients(const void* data, std::size_t length, std::uint16_t except, platform::net::PacketPriority priority,
                       platform::net::PacketReliability reliability, int channel) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        sent.push_back({false, {bytes, bytes + length}, except, priority, reliability, channel});
        return true;
    }
    bool SendToPlayer(const void* data, std::size_t length, std::uint16_t slot, platform::net::PacketPriority priority,
                      platform::net::PacketReliability reliability, int channel) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // The target slot goes into `except`, and `onePlayer` tells it apart from a broadcast that
        // excludes that slot.
        Sent record{false, {bytes, bytes + length}, slot, priority, reliability, channel};
        record.onePlayer = true;
        sent.push_back(record);
        return true;
    }
    bool SendToClientsNear(const void* data, std::size_t length, const Vector3& position,
                           const protocol::MessageRow& row) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // Priority and reliability come from the row's relay parameters rather than from the
        // caller. The channel is always recorded as 0.
        const protocol::SendParameters relay = row.RelayParameters();
        Sent record{false, {bytes, bytes + length}, 0xFFFF, relay.priority, relay.reliability, 0};
        record.near = true;
        record.position = position;
        sent.push_back(record);
        return true;
    }
    bool CallOnServer(const char* name, const void* data, std::uint32_t bits, platform::net::PacketPriority priority,
                      platform::net::PacketReliability reliability, int channel) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // The payload is `bits` rounded up to whole bytes. For example, 9 bits keep (9+7)/8 = 2
        // bytes, and 0 bits keep none.
        sent.push_back({true, {bytes, bytes + (bits + 7) / 8}, 0xFFFF, priority, reliability, channel, name, bits});
        return true;
    }
    bool CallOnClients(const char* name, const void* data, std::uint32_t bits, platform::net::PacketPriority priority,
                       platform::net::PacketReliability reliability, int channel) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // Same rounding as CallOnServer. `except` stays 0xFFFF because a procedure call names no
        // slot.
        sent.push_back({false, {bytes, bytes + (bits + 7) / 8}, 0xFFFF, priority, reliability, channel, name, bits});
        return true;
    }
};
