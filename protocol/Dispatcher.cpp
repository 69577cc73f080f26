/*
 * Takes each received record through a fixed order of checks before any handler sees it:
 * identifier, table row, whether this loop ignores it, whether it may reach this side, time stamp
 * and length, whether a level runs, and then the handler. Every refusal goes through Refuse, which
 * counts it per identifier and logs at most one line per identifier and refusal kind. Unknown and
 * unhandled identifiers each have their own once-only log. A handler refuses through
 * Message::refusal, which becomes the same refused result after it returns.
 */
#include "protocol/Dispatcher.h"

#include "platform/net/NetTypes.h"

namespace protocol {

namespace {

// Each kind indexes refusalLogged, so one identifier logs at most three refusal lines.
enum RefusalKind { FramingKind = 0, FieldsKind = 1, HandlerKind = 2 };

const char* SideName(Side side) { return side == Side::Client ? "Client" : "Server"; }

} // namespace

Dispatcher::Dispatcher(Side side, Log log, std::function<bool()> levelRunning)
    : side(side), log(std::move(log)), levelRunning(std::move(levelRunning))
{
}

void Dispatcher::On(std::uint8_t id, Handler handler) { handlers[id] = std::move(handler); }

// The bit is set before logging, so a dispatcher without a log stays silent for that identifier
// later too; an identifier outside 0-255 is never tracked and logs every time.
void Dispatcher::LogOnce(std::bitset<256>& logged, int id, const std::string& line)
{
    if (id >= 0 && id < 256) {
        if (logged.test(std::size_t(id)))
            return;
        logged.set(std::size_t(id));
    }
    if (log)
        log(line);
}

// A negative identifier, meaning a record refused before its identifier could be read, is not
// counted, and only the first such refusal is ever logged, whatever its reason; the reason is
// returned either way.
DispatchResult Dispatcher::Refuse(int id, std::string reason, int kind)
{
    if (id >= 0 && id < 256) {
        ++refusals[std::size_t(id)];
        if (logRefusals)
            LogOnce(refusalLogged[std::size_t(kind)], id,
                    std::string(SideName(side)) + " dropped record " + std::to_string(id) + ": " + reason);
    } else if (logRefusals && !emptyLogged) {
        emptyLogged = true;
        if (log)
            log(std::string(SideName(side)) + " dropped a record: " + reason);
    }
    DispatchResult result;
    result.outcome = Outcome::Refused;
    result.id = id;
    result.reason = std::move(reason);
    return result;
}

DispatchResult Dispatcher::Dispatch(platform::net::Packet& packet)
{
    return Dispatch(packet.data, packet.length, packet.playerIndex, &packet);
}

DispatchResult Dispatcher::Dispatch(std::uint8_t* data, std::size_t length, std::uint16_t sender,
                                    platform::net::Packet* packet)
{
    // Negative for an empty record or a time-stamped one too short to hold its identifier.
    const int id = RecordId(data, length);
    if (id < 0)
        return Refuse(-1, length == 0 ? "an empty record" : "a time-stamped record of " + std::to_string(length) +
                                                                 " bytes, too short for its identifier",
                      FramingKind);

    const MessageRow* row = FindMessage(std::uint8_t(id));
    DispatchResult result;
    result.id = id;
    // An unknown identifier is neither counted nor refused, only logged once.
    if (!row) {
        result.outcome = Outcome::Unknown;
        LogOnce(unknownLogged, id, std::string(SideName(side)) + " unknown packet error: type " + std::to_string(id));
        return result;
    }

    const bool client = side == Side::Client;
    // Without the callback a level counts as running.
    const bool running = !levelRunning || levelRunning();
    if ((client && (row->clientIgnores || (running && row->clientIgnoresWhileRunning))) ||
        (!client && row->hostIgnores)) {
        result.outcome = Outcome::Ignored;
        return result;
    }

    const Length expected = client ? row->toClient : row->toHost;
    if (expected.kind == Length::None)
        return Refuse(id, std::string(row->name) + " record " + std::to_string(id) + " never reaches the " +
                              (client ? "clients" : "host"),
                      FramingKind);
    // A client takes only the remote identifier of a pair; the host identifier is refused here.
    if (client && row->IsHostId(std::uint8_t(id)))
        return Refuse(id, "the host identifier of " + std::string(row->name) + " reaches no client", FramingKind);
    // Layer records skip the stamp and length checks; for the rest, a stamped record on an
    // unstamped row, or the reverse, is refused before its length is looked at.
    if (row->origin != Origin::Layer) {
        const bool stamped = data[0] == Timestamp;
        if (stamped != row->timestamped)
            return Refuse(id, std::string(row->name) + " record " + (stamped ? "with" : "without") + " a time stamp",
                          FramingKind);
        if (!expected.Accepts(length))
            return Refuse(id, std::string(row->name) + " record of " + std::to_string(length) + " bytes, not " +
                                  (expected.kind == Length::AtLeast ? "at least " : "") +
                                  std::to_string(expected.bytes),
                          FramingKind);
    }

    // Comes after the length checks, so a malformed record is refused even while no level runs;
    // the host never stops here.
    if (client && !row->clientAnyTime && !running) {
        result.outcome = Outcome::NotRunning;
        return result;
    }

    const Handler& handler = handlers[std::size_t(id)];
    if (!handler) {
        // Read and checked all the same, so that a hostile record shows even before its handler
        // exists.
        const RecordCodec* record = client ? row->clientRecord : row->hostRecord;
        std::string reason;
        if (record && !record->Check(data, length, reason))
            return Refuse(id, reason, FieldsKind);
        result.outcome = Outcome::Unhandled;
        LogOnce(unhandledLogged, id,
                std::string(SideName(side)) + " unknown packet error: type " + std::to_string(id));
        return result;
    }

    Message message;
    message.row = row;
    message.id = std::uint8_t(id);
    message.hostVariant = row->IsHostId(std::uint8_t(id));
    message.data = data;
    message.length = length;
    message.time = RecordTime(data, length);
    message.sender = client ? NoPlayer : sender;
    message.packet = packet;
    handler(message);
    // fieldsRefused, set by OnRecord when decoding fails, files the refusal under the fields kind
    // rather than the handler's own.
    if (!message.refusal.empty())
        return Refuse(id, message.refusal, message.fieldsRefused ? FieldsKind : HandlerKind);
    result.outcome = Outcome::Handled;
    // Passed on so that the loop does not release a packet the handler handed back.
    result.keep = message.keep;
    return result;
}

} // namespace protocol
