#pragma once

#include "protocol/MessageTable.h"
#include "protocol/Record.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform::net {
struct Packet;
}

namespace protocol {

// Which receive loop a dispatcher serves.
enum class Side : std::uint8_t { Client, Host };

// A received record as a handler sees it, after the dispatcher has found its row and checked its
// framing and length for this loop.
struct Message {
    const MessageRow* row = nullptr;
    std::uint8_t id = 0;          // as received: either identifier of a pair
    bool hostVariant = false;     // the host identifier of a pair: the host's own client applied it
    std::uint8_t* data = nullptr; // the whole record, writable for the host's rewrite before a relay
    std::size_t length = 0;
    std::uint32_t time = 0;       // the sender's time of a time-stamped record, in this machine's clock
    std::uint16_t sender = NoPlayer; // the sender's player slot on the host; none on a client
    platform::net::Packet* packet = nullptr; // null for a record handed in without a packet
    // Set by a handler that handed the packet back to the layer (push-back): the loop stops at once
    // and does not release it.
    bool keep = false;
    // Set by a handler that refuses the record after its own checks (objects that do not resolve,
    // another player's slot...): the dispatcher logs it like its own refusals.
    std::string refusal;

    void Refuse(std::string why) { refusal = std::move(why); }

    // The record's fields failed their checks (set by the typed registration).
    bool fieldsRefused = false;
};

// What became of a record.
enum class Outcome : std::uint8_t {
    Handled,    // a handler took it
    Ignored,    // a layer notice this loop releases without effect
    Refused,    // framing, length or fields wrong, or refused by its handler; logged
    NotRunning, // a client's game record while no level runs: released, the loop ends this frame
    Unhandled,  // a known identifier without a handler here; logged once per identifier
    Unknown,    // an identifier the protocol does not know; logged once per identifier
};

struct DispatchResult {
    Outcome outcome = Outcome::Unknown;
    int id = -1;
    bool keep = false;  // the handler pushed the packet back
    std::string reason; // why it was refused
};

// The per-identifier registry of a receive loop and its dispatch through the message table.
// Handlers are registered per identifier, grouped by concern in their own files; a record reaches
// its handler only with the length its row gives for this loop, a typed handler only with every
// field read and checked. Refusals are counted and, unless turned off, go to the log with the
// reason (once per identifier and reason kind, so that a hostile peer cannot flood it); a handler
// that is missing is logged once.
class Dispatcher {
public:
    using Handler = std::function<void(Message&)>;
    using Log = std::function<void(const std::string&)>;

    // `log` takes the refusal lines; `levelRunning` answers whether a level runs (client only;
    // without it a level always runs).
    explicit Dispatcher(Side side, Log log = {}, std::function<bool()> levelRunning = {});

    Side GetSide() const { return side; }

    // A handler of the raw record for one identifier. Replaces an earlier one.
    void On(std::uint8_t id, Handler handler);
    // A handler of the record of type R for one identifier: the record is read with its checks
    // first, and a record that fails them is refused with the reason.
    template <class R, class Fn>
    void OnRecord(std::uint8_t id, Fn handler)
    {
        On(id, [handler = std::move(handler)](Message& message) {
            R record{};
            std::string reason;
            if (!Decode(message.data, message.length, record, reason)) {
                message.Refuse(std::move(reason));
                message.fieldsRefused = true;
                return;
            }
            handler(message, record);
        });
    }
    // The same for both identifiers of R's pair (the host maps both to one handler).
    template <class R, class Fn>
    void OnPair(Fn handler)
    {
        const MessageRow* row = FindMessage(R::Id);
        OnRecord<R>(row->remoteId, handler);
        if (row->IsPair())
            OnRecord<R>(row->hostId, std::move(handler));
    }
    bool Has(std::uint8_t id) const { return bool(handlers[id]); }

    // Takes one record: finds its row, checks it for this loop and calls its handler.
    DispatchResult Dispatch(std::uint8_t* data, std::size_t length, std::uint16_t sender = NoPlayer,
                            platform::net::Packet* packet = nullptr);
    DispatchResult Dispatch(platform::net::Packet& packet);

    // How many records of an identifier were refused (for tests and the closing figures).
    unsigned Refusals(std::uint8_t id) const { return refusals[id]; }
    // Whether a refused record's line goes to the log (on unless turned off): a game drops such
    // records without a word and keeps only their count; a developer may want to see why.
    void LogRefusals(bool on) { logRefusals = on; }

private:
    DispatchResult Refuse(int id, std::string reason, int kind);
    void LogOnce(std::bitset<256>& logged, int id, const std::string& line);

    Side side;
    Log log;
    std::function<bool()> levelRunning;
    std::array<Handler, 256> handlers;
    std::array<unsigned, 256> refusals{};
    // Per refusal kind: framing and length, the fields or the handler's own checks.
    std::array<std::bitset<256>, 3> refusalLogged;
    std::bitset<256> unhandledLogged;
    std::bitset<256> unknownLogged;
    bool emptyLogged = false;
    bool logRefusals = true;
};

} // namespace protocol
