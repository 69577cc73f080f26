#pragma once

#include "protocol/MessageId.h"
#include "platform/net/NetTypes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The one table of the game's traffic: for every identifier its pair, who sends it, its framing
// and length on the way to the host and to the clients, its send parameters, what the host does
// with it besides applying it, and the record type that reads and writes it. Both receive loops,
// every sender and the tests work from these rows; a new identifier is one more row.
//
// A new message costs five steps, each in one place (the health of an object is the example):
//  1. Its identifier, or the two of a pair (a client's and the host's own client's), in
//     MessageId.h:                                      `Health = 71,`
//  2. Its record, the fields in wire order, beside the records of its concern (CombatRecords.h):
//         struct HealthRecord {
//             static constexpr MessageId Id = Health;
//             static constexpr const char* Name = "health";
//             std::uint16_t object = 0;
//             std::int32_t health = 0;
//             template <class S, class F> static void Fields(S& r, F& f) { f(r.object), f(r.health); }
//         };
//  3. One row in MessageTable.cpp: who sends it, its length, its send parameters and what the
//     host relays:                                      `FromClient<HealthRecord>(Health, Health, 7).RelayTo(All),`
//  4. One handler in the handler group of its concern (multiplayer/handlers/), which gets the
//     record read and checked:                          `dispatcher.OnRecord<protocol::HealthRecord>(protocol::Health, ...)`
//  5. Its call site, where the game decides to tell the others, through the running level's
//     session and in its direction (Outgoing.h):
//         LevelSession().Send(protocol::HealthRecord{.object = id, .health = health}, protocol::Direction::Server());
//     The mission's own records (chat, votes, the map cycle, the match's state) go the same way,
//     through the same session as the game's network hands it to the mission:
//         network->Session().Send(protocol::PauseRecord{.flag = 1}, protocol::Direction::Clients());
// The session picks the identifier of the pair, writes the time stamp and sends with the row's
// parameters; nothing else names the message. A named remote procedure is a record with
// `Procedure` and `Write` instead of a row (ProcedureRecords.h).
namespace protocol {

// Who builds a record.
enum class Origin : std::uint8_t {
    Layer,  // the networking layer's own events and transfers
    Client, // a client's game record (the host's own client included)
    Host,   // the host's server
};

// The length a loop expects of a record with this identifier.
struct Length {
    enum Kind : std::uint8_t {
        None,    // this loop never takes it
        Any,     // the layer's own events, checked by the layer
        Fixed,   // exactly `bytes`, the identifier (and the time stamp) included
        AtLeast, // a streamed record of at least `bytes`
    };
    Kind kind = None;
    std::uint16_t bytes = 0;

    constexpr bool Accepts(std::size_t length) const
    {
        switch (kind) {
        case Fixed: return length == bytes;
        case AtLeast: return length >= bytes;
        case Any: return true;
        default: return false;
        }
    }
};

struct SendParameters {
    platform::net::PacketPriority priority = platform::net::PacketPriority::High;
    platform::net::PacketReliability reliability = platform::net::PacketReliability::ReliableOrdered;
    std::uint8_t channel = 0;
};

// What the host does with a client's record after applying it.
enum class Relay : std::uint8_t {
    None,            // kept on the host (or answered with another record)
    AllExceptSender, // to every client but the sender, under the remote identifier
    All,             // to every client, the sender included
    ByDistance,      // to the clients with a squad member within the radius (RelayByDistance)
};

// A record's reader and writer without its type: reads the whole record with every check and,
// when asked, writes it again as a faithful peer would have sent it.
struct RecordCodec {
    const char* name;
    // The record's length as its fields give it (a minimum for a streamed record).
    Length (*length)();
    bool (*rewrite)(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>* out,
                    std::string& reason);

    bool Check(const std::uint8_t* data, std::size_t length, std::string& reason) const
    {
        return rewrite(data, length, nullptr, reason);
    }
};

// One message: a pair's two identifiers or a single one.
struct MessageRow {
    std::uint8_t remoteId; // what a client sends when not hosting and what clients handle
    std::uint8_t hostId;   // what the host's own client sends; remoteId for a single identifier
    Origin origin;
    bool timestamped;      // byte 23, the sender's time, the identifier at byte 5
    Length toHost;         // as the host's loop takes it
    Length toClient;       // as a client's loop takes it
    SendParameters send;          // as its sender sends it
    SendParameters sendToClients; // as the host sends it on or answers with it, when that differs
    Relay relay;
    // The reliability of the relay when it differs from the record's own (relayRetuned).
    platform::net::PacketReliability relayReliability;
    bool relayRetuned;
    // The relay's radius beyond the in-game camera's far distance (ByDistance).
    std::uint8_t relayMargin;
    // Taken by a client's loop even while no level runs.
    bool clientAnyTime;
    // Released without effect by a client's loop (always, or while a level runs) or by the host's.
    bool clientIgnores;
    bool clientIgnoresWhileRunning;
    bool hostIgnores;
    const RecordCodec* hostRecord;   // the record the host's loop reads; null for the layer's own
    const RecordCodec* clientRecord; // the record a client's loop reads
    const char* name;

    bool IsPair() const { return remoteId != hostId; }
    bool IsHostId(std::uint8_t id) const { return IsPair() && id == hostId; }
    // The identifier a sender uses: the host one while hosting.
    std::uint8_t SendId(bool hosting) const { return hosting ? hostId : remoteId; }
    // The bytes before the fields: the identifier, behind the time stamp when there is one.
    std::size_t HeaderBytes() const { return timestamped ? 6 : 1; }
    // The parameters of the host's relay: the sender's, with the row's own reliability when it
    // has one.
    SendParameters RelayParameters() const
    {
        SendParameters relayed = send;
        if (relayRetuned)
            relayed.reliability = relayReliability;
        return relayed;
    }
};

// The row of an identifier (either of a pair), or null for one the protocol does not know.
const MessageRow* FindMessage(std::uint8_t id);
// Every row, in ascending order of the remote identifier.
std::span<const MessageRow> AllMessages();

// The identifier of a record: byte 0, or byte 5 behind a time stamp. -1 for an empty record or a
// time-stamped one shorter than 6 bytes.
int RecordId(const std::uint8_t* data, std::size_t length);
// The sender's time of a time-stamped record (bytes 1 to 4); 0 for any other.
std::uint32_t RecordTime(const std::uint8_t* data, std::size_t length);
// How long a time-stamped record was under way: the receiver's time less the sender's, both in
// the receiver's clock, as a signed difference that survives the clock's wrap. A time from the
// future (clocks a little apart) counts as 0, one older than MaxTransitTime as that: a peer's
// stamp can shorten a timer by at most so much.
inline constexpr std::int32_t MaxTransitTime = 10000; // ms
std::int32_t TransitTime(std::uint32_t sent, std::uint32_t now);

// Writes a new identifier where RecordId found it (the host's rewrite of a pair's host identifier
// to its remote one before relaying). False when the record has no identifier byte.
bool RewriteRecordId(std::uint8_t* data, std::size_t length, std::uint8_t id);
// Writes the sender's time into a time-stamped record (bytes 1 to 4, as RecordTime reads them).
// False for a record without a time stamp.
bool WriteRecordTime(std::uint8_t* data, std::size_t length, std::uint32_t time);

} // namespace protocol
