#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/net/NetTypes.h"

namespace platform::net {

// A bad link for tests: chances per received datagram. All zero (the default) in play.
struct LinkConditions {
    double loss = 0;
    double duplicate = 0;
    double reorder = 0;
    std::uint32_t seed = 1;
    double corrupt = 0; // one bit of the datagram flipped (after seed, so that older initialisers keep their meaning)
    std::uint32_t delayMs = 0; // every datagram held this long before it is read: a link of that latency one way

    bool Active() const { return loss > 0 || duplicate > 0 || reorder > 0 || corrupt > 0 || delayMs > 0; }
};

struct PeerConfig {
    // The millisecond clock of this peer; the layer's GetTime when empty. Tests give peers clocks
    // far apart to check the conversion of time stamps.
    std::function<std::uint32_t()> clock;
    // Where the layer reports refused input and failures; standard error when empty.
    LogSink log;
    LinkConditions link;
    // ENet's timeout for a silent connection, in ms; 0 keeps ENet's own (5 to 30 s).
    std::uint32_t timeoutMs = 0;
    std::uint32_t pingIntervalMs = 1000;
    // A client's attempt that the server has not accepted after this long (layer clock) fails with
    // event 22, well within the 7 s the game waits for a connection; ENet alone would take 31.5 s
    // to give up on a closed port.
    std::uint32_t connectTimeoutMs = 5000;
    // A server drops a connection that has not sent the layer's greeting this long (layer clock)
    // after it began. Such connections are capped, in all and per address, each cap raised to the
    // server's free places while it has more; a new one beyond a cap takes the room of the oldest
    // (which hears that the server is full), so a flood of them (forged requests need no answer)
    // never keeps a real player out: the player's greeting follows its connection within a round
    // trip. Players joining together from one address are never refused while there are places.
    std::uint32_t greetingDeadlineMs = 5000;
    std::uint16_t maxUngreeted = 16;
    std::uint16_t maxUngreetedPerAddress = 8;
    // The largest record sent or accepted; ENet fragments it.
    std::size_t maxRecordSize = 16u << 20;
};

} // namespace platform::net
