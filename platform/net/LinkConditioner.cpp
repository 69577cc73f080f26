/*
 * Sits in ENet's receive path. Intercept passes a datagram (0), possibly damaged or with a copy
 * kept, or swallows it (1), keeping it when it is delayed or reordered. Reinject sends due copies
 * to the host's own loopback port. A datagram then arriving from there gets its source rewritten
 * to the next queued sender and passes untouched.
 */
#include "platform/net/LinkConditioner.h"

#include <arpa/inet.h>

namespace platform::net {

ENetAddress LinkConditioner::Self(const ENetHost* host)
{
    ENetAddress self{};
    self.host = htonl(INADDR_LOOPBACK);
    self.port = host->address.port;
    return self;
}

int LinkConditioner::Intercept(ENetHost* host)
{
    const ENetAddress self = Self(host);
    if (host->receivedAddress.host == self.host && host->receivedAddress.port == self.port && !reinjected.empty()) {
        host->receivedAddress = reinjected.front();
        reinjected.pop_front();
        return 0;
    }
    if (Chance(conditions.loss))
        return 1;
    // With a delay set, every datagram that survives loss is held until it is due, and reorder is
    // never drawn.
    if (conditions.delayMs > 0) {
        held.push_back({host->receivedAddress, {host->receivedData, host->receivedData + host->receivedDataLength},
                        std::chrono::steady_clock::now() + std::chrono::milliseconds(conditions.delayMs)});
        return 1;
    }
    if (Chance(conditions.reorder)) {
        // due keeps its zero default, so the next Reinject sends this datagram after the ones that
        // passed meanwhile.
        held.push_back({host->receivedAddress, {host->receivedData, host->receivedData + host->receivedDataLength}});
        return 1;
    }
    if (Chance(conditions.duplicate))
        held.push_back({host->receivedAddress, {host->receivedData, host->receivedData + host->receivedDataLength}});
    if (host->receivedDataLength > 0 && Chance(conditions.corrupt)) {
        // Flips one uniformly chosen bit; bit 13, for example, flips 1<<5 in byte 1.
        const std::size_t bit = std::uniform_int_distribution<std::size_t>(0, host->receivedDataLength * 8 - 1)(random);
        host->receivedData[bit / 8] ^= static_cast<enet_uint8>(1u << (bit % 8));
    }
    return 0;
}

void LinkConditioner::Reinject(ENetHost* host)
{
    const ENetAddress self = Self(host);
    const auto now = std::chrono::steady_clock::now();
    for (auto at = held.begin(); at != held.end();) {
        if (at->due > now) {
            ++at;
            continue;
        }
        ENetBuffer buffer{};
        buffer.data = at->bytes.data();
        buffer.dataLength = at->bytes.size();
        // A failed send drops the copy without queuing a sender, which keeps reinjected in step
        // with the datagrams that actually arrive.
        if (enet_socket_send(host->socket, &self, &buffer, 1) > 0)
            reinjected.push_back(at->from);
        at = held.erase(at);
    }
}

} // namespace platform::net
