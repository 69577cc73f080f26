/*
 * Treats the fuzz bytes as one network record and tries every reader that might take it. These are
 * both sides' dispatchers with no handlers registered, the codecs its identifier's message row
 * names for each direction, the host's server settings, the player-slot table, and one player slot
 * read from a bit stream. A taken record must write back as bytes that read again unchanged, and
 * most refusals must give a reason. Each reader gets its own copy or a const view of the input.
 */
#include "tests/fuzz/ReaderEntries.h"

#include <cstring>
#include <vector>

#include "multiplayer/PlayerSlot.h"
#include "multiplayer/ServerSettings.h"
#include "protocol/Dispatcher.h"
#include "protocol/MessageTable.h"

namespace readers {

namespace {

// A record a codec took must write back to a record it takes again, unchanged.
std::string CheckCodec(const protocol::MessageRow& row, const protocol::RecordCodec* codec, protocol::Length length,
                       const std::vector<std::uint8_t>& record)
{
    // A direction without a codec has nothing to check.
    if (!codec)
        return {};
    std::string reason;
    std::vector<std::uint8_t> written;
    // Reads the record and writes it into written; a false result is a refusal and must fill
    // reason.
    if (!codec->rewrite(record.data(), record.size(), &written, reason)) {
        if (reason.empty())
            return std::string("a refused ") + row.name + " record gives no reason";
        return {};
    }
    // The rewritten length must suit the length rule of the row's direction.
    if (!length.Accepts(written.size()))
        return std::string("a ") + row.name + " record was written at a length its row refuses";
    if (protocol::RecordId(written.data(), written.size()) != protocol::RecordId(record.data(), record.size()))
        return std::string("a ") + row.name + " record was written under another identifier";
    std::vector<std::uint8_t> again;
    // A second rewrite must succeed and give the same bytes, so the written form is fixed under
    // rewriting.
    if (!codec->rewrite(written.data(), written.size(), &again, reason))
        return std::string("a written ") + row.name + " record does not read again: " + reason;
    if (again != written)
        return std::string("a ") + row.name + " record changes when written a second time";
    return {};
}

} // namespace

std::string ReadNetworkRecordBytes(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> input(data, data + size);

    // Both receive loops, without handlers: every record is read and checked all the same.
    for (protocol::Side side : {protocol::Side::Client, protocol::Side::Host}) {
        // A fresh copy for each side, so that writes into the buffer show up in the comparison
        // below.
        std::vector<std::uint8_t> copy = input;
        std::string logged;
        // Keeps only the last logged line, which is enough to show that a reason was logged.
        protocol::Dispatcher dispatcher(side, [&](const std::string& line) { logged = line; });
        const protocol::DispatchResult result = dispatcher.Dispatch(copy.data(), copy.size(), 3);
        if (copy != input)
            return "dispatching changed the record";
        // No handler was registered, so no record can rightly be handled.
        if (result.outcome == protocol::Outcome::Handled)
            return "a record reached a handler that was never registered";
        if (result.outcome == protocol::Outcome::Refused && (result.reason.empty() || logged.empty()))
            return "a refusal without a logged reason";
    }
    const int id = protocol::RecordId(input.data(), input.size());
    // A negative identifier is taken as no row at all.
    if (const protocol::MessageRow* row = id < 0 ? nullptr : protocol::FindMessage(std::uint8_t(id))) {
        // The host-bound codec is measured against toHost and the client-bound codec against
        // toClient.
        if (std::string broken = CheckCodec(*row, row->hostRecord, row->toHost, input); !broken.empty())
            return broken;
        if (std::string broken = CheckCodec(*row, row->clientRecord, row->toClient, input); !broken.empty())
            return broken;
    }

    // The same bytes as the host's settings.
    ServerSettings settings;
    std::string error;
    if (settings.ReadRecord(input.data(), input.size(), error)) {
        const std::vector<std::uint8_t> written = settings.WriteRecord();
        ServerSettings again;
        // A taken settings record must write exactly RecordSize bytes, which must read and write
        // again unchanged.
        if (written.size() != ServerSettings::RecordSize || !again.ReadRecord(written.data(), written.size(), error) ||
            again.WriteRecord() != written)
            return "server settings do not survive being written again";
        // Values the reader took must lie inside these ranges: a game type from 0 to 2 and at most
        // 8 teams.
        if (settings.gameType < 0 || settings.gameType > 2 || settings.teamCount > 8)
            return "server settings out of range were taken";
    } else if (error.empty()) {
        return "refused server settings give no reason";
    }

    // As the slot table the host sends whole, and as one slot in a stream.
    PlayerSlots slots;
    // A refused table is not asked for a reason; only a taken one must survive the round trip.
    if (slots.ReadTable(input.data(), input.size(), error)) {
        const std::vector<std::uint8_t> written = slots.WriteTable();
        PlayerSlots again;
        if (!again.ReadTable(written.data(), written.size(), error) || again.WriteTable() != written)
            return "a slot table does not survive being written again";
    }
    platform::net::BitStream stream(input.data(), input.size());
    PlayerSlot slot;
    if (slot.Read(stream)) {
        // A slot index may be -1 through 31, and the name must end inside its array.
        if (slot.index < -1 || slot.index > 31 || !std::memchr(slot.name, 0, sizeof slot.name))
            return "a slot out of range or with an unterminated name was taken";
    } else if (stream.GetReadOffset() != 0) {
        return "a refused slot moved the stream";
    }
    return {};
}

} // namespace readers
