#pragma once

#include "engine/core/Vector.h"
#include "protocol/MessageTable.h"
#include "protocol/Record.h"
#include "platform/net/BitStream.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a sender hands to the session: a record encoded and the way it is to go. The record's row
// gives the rest (the identifier of a pair to use, the priority, the reliability, the channel and
// the host's relay), so that a game object names only the record and its direction.
namespace protocol {

// Which way a record goes.
struct Direction {
    enum Way : std::uint8_t {
        ToServer,      // from this machine's client to the server (the host's own client too)
        ToClients,     // from the host to every client; nothing unless hosting
        ToClientsNear, // from the host to the clients near `near`, as the row relays it
        ToServerPaced, // to the server at most every `periodMs`; the last record of its kind wins
        ToPlayer,      // from the host to the one client of player slot `slot`; nothing unless hosting
    };
    Way way = ToServer;
    Vector3 near;
    // ToServer: reliable and sequenced instead of the row's own reliability, so that it cannot be
    // lost and still never arrives behind a newer one.
    bool sequenced = false;
    std::uint32_t periodMs = 0;
    std::uint16_t slot = 0xFFFF;

    static Direction Server(bool sequenced = false) { return {ToServer, {}, sequenced, 0}; }
    static Direction Clients() { return {ToClients, {}, false, 0}; }
    static Direction ClientsNear(const Vector3& point) { return {ToClientsNear, point, false, 0}; }
    static Direction ServerPaced(std::uint32_t periodMs) { return {ToServerPaced, {}, false, periodMs}; }
    static Direction Player(std::uint16_t slot) { return {ToPlayer, {}, false, 0, slot}; }
    // The host's word to its clients, or a client's to the host.
    static Direction From(bool fromServer) { return fromServer ? Clients() : Server(); }
};

// A record ready to go: a table record under the identifier clients handle, behind a zero time
// stamp when its row has one (the session writes its identifier and time as it sends), or a
// named remote procedure's payload.
struct EncodedRecord {
    std::uint8_t id = 0;
    const char* procedure = nullptr;
    SendParameters parameters; // a procedure's; a table record's come from its row
    std::vector<std::uint8_t> bytes;
    std::uint32_t bits = 0; // a procedure's payload length
    bool valid = true;      // false when the record could not be written: nothing goes
};

// A named remote procedure sent as a record: `static constexpr const char* Procedure`, its send
// parameters when they differ from the default (`static constexpr SendParameters Parameters`) and
// `bool Write(platform::net::BitStream&) const`.
template <class R>
concept ProcedureCall = requires(const R& call, platform::net::BitStream& out) {
    R::Procedure;
    { call.Write(out) } -> std::same_as<bool>;
};

template <class R>
EncodedRecord EncodeOutgoing(const R& record)
{
    EncodedRecord encoded;
    if constexpr (ProcedureCall<R>) {
        encoded.procedure = R::Procedure;
        if constexpr (requires { R::Parameters; })
            encoded.parameters = R::Parameters;
        platform::net::BitStream out;
        encoded.valid = record.Write(out);
        encoded.bits = std::uint32_t(out.GetNumberOfBitsUsed());
        encoded.bytes.assign(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
    } else {
        const MessageRow* row = FindMessage(R::Id);
        encoded.id = row ? row->remoteId : std::uint8_t(R::Id);
        encoded.valid = row != nullptr;
        encoded.bytes = Encode(record, encoded.id);
    }
    return encoded;
}

// The table record of type R an encoded one carries, checked as a receiver reads it; none for a
// procedure or another record.
template <class R>
std::optional<R> DecodeOutgoing(const EncodedRecord& encoded)
{
    R record{};
    std::string reason;
    if (encoded.procedure || encoded.id != R::Id || !Decode(encoded.bytes.data(), encoded.bytes.size(), record, reason))
        return std::nullopt;
    return record;
}

} // namespace protocol
