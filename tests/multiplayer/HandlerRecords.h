#pragma once

// What every handler test does with record bytes: builds them as a peer sends them on, hands them
// to a client's or the host's receive loop, keeps what the handlers send out and the loops' log
// lines, decodes what went out, and reads the notices the handlers show.

#include "app/framework/Application.h"
#include "app/framework/NetworkRole.h"
#include "mission/session/MissionSession.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "protocol/Dispatcher.h"
#include "protocol/MessageTable.h"
#include "protocol/Record.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace protocol {

// A dispatch compares with the outcome a test expects, and says why it was refused when not.
inline bool operator==(const DispatchResult& result, Outcome outcome) { return result.outcome == outcome; }
inline void PrintTo(Outcome outcome, std::ostream* out)
{
    static const char* const names[] = {"Handled", "Ignored", "Refused", "NotRunning", "Unhandled", "Unknown"};
    const auto at = std::size_t(outcome);
    *out << (at < std::size(names) ? names[at] : "an outcome out of range");
}
inline void PrintTo(const DispatchResult& result, std::ostream* out)
{
    PrintTo(result.outcome, out);
    *out << " of record " << result.id;
    if (!result.reason.empty())
        *out << " (" << result.reason << ")";
}

} // namespace protocol

namespace handlertest {

using RecordBytes = std::vector<std::uint8_t>;

// A record under its row's remote identifier, as a player's machine or the host sends it on.
template <class R>
RecordBytes RemoteBytes(const R& record, std::uint32_t time = 0)
{
    return protocol::Encode(record, protocol::FindMessage(R::Id)->remoteId, time);
}

// The record that went out, read back; a failed read fails the test with its reason.
template <class R>
R Decoded(const RecordBytes& bytes)
{
    R record;
    std::string reason;
    EXPECT_TRUE(protocol::Decode(bytes.data(), bytes.size(), record, reason)) << reason;
    return record;
}

// A little-endian 32-bit field of a record.
inline std::uint32_t U32(const RecordBytes& bytes, std::size_t at)
{
    return std::uint32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t(bytes[at + 3]) << 24);
}

// Whether a notice on screen holds the text; the newest notice's text.
inline bool Shown(const std::string& text)
{
    for (const Application::Notice& notice : Application::Instance()->GetNotices())
        if (notice.text.find(text) != std::string::npos)
            return true;
    return false;
}
inline std::string LastNotice()
{
    const auto& notices = Application::Instance()->GetNotices();
    return notices.empty() ? "" : notices.back().text;
}

// One record a handler sent.
struct Sent {
    RecordBytes bytes;
    // The one player it went to, or for a record to every client the one left out.
    std::uint16_t slot = protocol::NoPlayer;
    bool toOne = false;
    protocol::SendParameters parameters{};
};

// Both receive loops of one machine, the links the handlers send through, and what came of it.
class RecordLoops {
public:
    // `setRole` makes this machine a client or the host before each record.
    RecordLoops(std::function<void(NetworkRole)> setRole, std::uint16_t ownSlot, std::function<std::uint32_t()> now)
        : setRole(std::move(setRole))
    {
        links.toClients = [this](const std::uint8_t* data, std::size_t length, std::uint16_t except,
                                 const protocol::SendParameters& parameters) {
            sent.push_back({{data, data + length}, except, false, parameters});
        };
        links.toPlayer = [this](const std::uint8_t* data, std::size_t length, std::uint16_t slot,
                                const protocol::SendParameters& parameters) {
            sent.push_back({{data, data + length}, slot, true, parameters});
        };
        links.ownSlot = [ownSlot] { return ownSlot; };
        links.now = std::move(now);
        Fresh();
    }
    // The role is the session's, which the handlers read it from.
    RecordLoops(MissionSession& session, std::uint16_t ownSlot, std::function<std::uint32_t()> now)
        : RecordLoops([&session](NetworkRole role) { session.SetRole(role); }, ownSlot, std::move(now))
    {
    }
    RecordLoops(const RecordLoops&) = delete;
    RecordLoops& operator=(const RecordLoops&) = delete;

    // New loops without handlers (each logs an identifier's refusal once: a case of its own
    // gets fresh ones); the caller registers what it tests again.
    void Fresh()
    {
        const auto keep = [this](const std::string& line) { lines.push_back(line); };
        client = protocol::Dispatcher(protocol::Side::Client, keep);
        host = protocol::Dispatcher(protocol::Side::Host, keep);
    }

    // A record as this machine's client loop takes it; the host's own client with NetworkRole::Host.
    protocol::DispatchResult ToClient(RecordBytes record, NetworkRole role = NetworkRole::Client)
    {
        setRole(role);
        return client.Dispatch(record.data(), record.size());
    }
    protocol::DispatchResult ToClient(RecordBytes record, bool hosting)
    {
        return ToClient(std::move(record), hosting ? NetworkRole::Host : NetworkRole::Client);
    }
    // A record as the host's loop takes it from a player slot; `record` keeps the host's rewrite.
    protocol::DispatchResult ToHost(RecordBytes& record, std::uint16_t sender)
    {
        setRole(NetworkRole::Host);
        return host.Dispatch(record.data(), record.size(), sender);
    }
    protocol::DispatchResult ToHost(RecordBytes&& record, std::uint16_t sender) { return ToHost(record, sender); }
    protocol::DispatchResult ToHost(const RecordBytes& record, std::uint16_t sender)
    {
        RecordBytes copy = record;
        return ToHost(copy, sender);
    }

    // The host's answers to one player, for the registrations that take them apart from the links.
    std::function<void(const std::uint8_t*, std::size_t, std::uint16_t)> ToPlayer()
    {
        return [this](const std::uint8_t* data, std::size_t length, std::uint16_t slot) {
            sent.push_back({{data, data + length}, slot, true, {}});
        };
    }

    // Whether a log line holds the text; all lines, one a line, for a failure's message.
    bool Logged(const std::string& text) const
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::string AllLines() const
    {
        std::string all;
        for (const std::string& line : lines)
            all += line + "\n";
        return all;
    }

    std::function<void(NetworkRole)> setRole;
    handlers::HandlerLinks links;
    std::vector<Sent> sent;
    std::vector<std::string> lines;
    protocol::Dispatcher client{protocol::Side::Client};
    protocol::Dispatcher host{protocol::Side::Host};
};

} // namespace handlertest
