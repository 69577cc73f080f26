/*
 * Serves the text query port and sends heartbeats to a master server; the caller's loop drives
 * both through Process. Queries are read in a bounded batch and checked against each address's
 * answer budget. HandleQuery answers them by running the setup's callbacks for each key it
 * recognises and packing their text through AnswerPackets. Datagrams starting with ';' skip the
 * budget and go to the raw callback. StateChanged sends a heartbeat at once and starts a run of
 * plain repeats, which any answered query ends.
 */
#include "multiplayer/query/GameSpyResponder.h"

#include "multiplayer/query/AnswerPackets.h"
#include "multiplayer/query/Validation.h"
#include "platform/net/NetClock.h"
#include "platform/net/NetTypes.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

namespace {

constexpr int MaxProblemLines = 32;

// The value of "\\key\\" in the query: up to the next backslash or the end; none when the key is
// not there.
std::optional<std::string> Lookup(std::string_view query, std::string_view key)
{
    std::string pattern;
    pattern.reserve(key.size() + 2);
    pattern += '\\';
    pattern += key;
    pattern += '\\';
    const std::size_t at = query.find(pattern);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view value = query.substr(at + pattern.size());
    value = value.substr(0, value.find('\\'));
    return std::string(value);
}

std::string Endpoint(const platform::net::UdpEndpoint& from)
{
    return platform::net::AddressText(from.address) + ":" + std::to_string(from.port);
}

} // namespace

GameSpyResponder::GameSpyResponder(Setup given) : setup(std::move(given))
{
    // 63 characters keep the heartbeat inside its 128-byte buffer: 11 for "\heartbeat\", up to 5
    // for the port, 10 for "\gamename\", 63 for the name and 15 for "\statechanged\1" make 104.
    if (setup.gameName.size() > 63)
        setup.gameName.resize(63);
    if (!setup.ticks)
        setup.ticks = [] { return platform::net::GetTime(); };
    // A failed open is only logged; ReceiveQueries then returns at once on every call.
    if (!querySocket.Open(setup.queryAddress, setup.queryPort))
        Problem("GameSpy responder: no query port: " + querySocket.GetLastError());
    // Without a master address no heartbeat socket is opened, so CheckHeartbeat and StateChanged
    // do nothing.
    if (setup.masterAddress.empty())
        return;
    if (!platform::net::ParseAddress(setup.masterAddress, master.address)) {
        Problem("GameSpy responder: the master server's address \"" + setup.masterAddress +
                "\" is not an IPv4 address; no heartbeats are sent");
        return;
    }
    master.port = setup.masterPort;
    if (!heartbeatSocket.Open("", 0))
        Problem("GameSpy responder: no heartbeat socket: " + heartbeatSocket.GetLastError());
}

void GameSpyResponder::Problem(const std::string& line)
{
    // Logs the first 32 lines, then one notice in place of the 33rd, then nothing, as the counter
    // stops at 33.
    if (!setup.log || problemsLogged > MaxProblemLines)
        return;
    ++problemsLogged;
    setup.log(problemsLogged > MaxProblemLines ? "GameSpy responder: further problems are not logged" : line);
}

void GameSpyResponder::Process()
{
    CheckHeartbeat();
    ReceiveQueries();
}

void GameSpyResponder::CheckHeartbeat()
{
    if (!heartbeatSocket.IsOpen())
        return;
    const std::uint32_t now = setup.ticks();
    // After StateChanged, stateRepeat counts follow-up heartbeats, each at least
    // StateChangeInterval after the last one, until it passes StateChangeRepeats and returns to 0;
    // these repeats carry no statechanged key.
    if (!heartbeatSent || now < lastHeartbeat || now - lastHeartbeat > HeartbeatInterval) {
        SendHeartbeat(0);
    } else if (stateRepeat > 0 && now - lastHeartbeat >= StateChangeInterval) {
        SendHeartbeat(0);
        if (++stateRepeat > StateChangeRepeats)
            stateRepeat = 0;
    }
}

void GameSpyResponder::StateChanged()
{
    if (!heartbeatSocket.IsOpen())
        return;
    SendHeartbeat(1);
    stateRepeat = 1;
}

void GameSpyResponder::SendHeartbeat(int stateChanged)
{
    char text[128];
    int length = std::snprintf(text, sizeof text, "\\heartbeat\\%d\\gamename\\%s", int(GetQueryPort()),
                               setup.gameName.c_str());
    if (stateChanged)
        length += std::snprintf(text + length, sizeof text - std::size_t(length), "\\statechanged\\%d", stateChanged);
    if (!heartbeatSocket.SendTo(text, std::strlen(text), master))
        Problem("GameSpy responder: heartbeat to " + Endpoint(master) + ": " + heartbeatSocket.GetLastError());
    // The time is taken after failed sends too, so a failing master is only retried on the normal
    // schedule.
    lastHeartbeat = setup.ticks();
    heartbeatSent = true;
}

void GameSpyResponder::ReceiveQueries()
{
    if (!querySocket.IsOpen())
        return;
    std::array<char, MaxQuery + 1> buffer;
    for (int count = 0; count < MaxQueriesPerProcess; ++count) {
        platform::net::UdpSocket::Datagram datagram;
        if (!querySocket.Receive(buffer.data(), MaxQuery, datagram))
            return;
        if (datagram.fullLength > datagram.length)
            Problem("GameSpy responder: a query of " + std::to_string(datagram.fullLength) + " bytes from " +
                    Endpoint(datagram.from) + " is cut to " + std::to_string(datagram.length));
        buffer[datagram.length] = '\0';
        const platform::net::UdpEndpoint from = datagram.from;
        // The budget is checked once per query, before any answer is built; the whole answer then
        // goes out, and Spend may overdraw.
        if (buffer[0] != ';' && !budget.MayAnswer(from.address, setup.ticks())) {
            Unanswered(from);
            continue;
        }
        HandleQuery(std::string_view(buffer.data(), std::strlen(buffer.data())), from,
                    [this, from](std::string_view answer) {
                        // Charged before sending, whether the send succeeds or not.
                        budget.Spend(from.address, answer.size());
                        if (!querySocket.SendTo(answer.data(), answer.size(), from))
                            Problem("GameSpy responder: answer to " + Endpoint(from) + ": " +
                                    querySocket.GetLastError());
                    });
    }
}

void GameSpyResponder::Unanswered(const platform::net::UdpEndpoint& from)
{
    // One line a second at most: the queries left unanswered are a flood by nature.
    ++unanswered;
    const std::uint32_t now = setup.ticks();
    // The count keeps growing while the log is quiet, so each line reports every query dropped
    // since the previous line.
    if (!setup.log || (unansweredLogged && now - lastUnansweredLog < 1000))
        return;
    setup.log("GameSpy responder: " + std::to_string(unanswered) + " query(ies) left unanswered, the last from " +
              Endpoint(from) + ": the answers to its address are over their rate");
    unanswered = 0;
    unansweredLogged = true;
    lastUnansweredLog = now;
}

std::string GameSpyResponder::CallAnswer(const Answer& answer)
{
    if (!answer)
        return {};
    answerBuffer[0] = '\0';
    answer(answerBuffer, AnswerSize);
    // Forces a terminator even if the callback filled the whole buffer without one.
    answerBuffer[AnswerSize - 1] = '\0';
    return answerBuffer;
}

void GameSpyResponder::HandleQuery(std::string_view packet, const platform::net::UdpEndpoint& from, const Send& send)
{
    packet = packet.substr(0, std::min(packet.find('\0'), MaxQuery));
    // Raw datagrams take no query number and do not end a heartbeat repeat.
    if (!packet.empty() && packet[0] == ';') {
        if (setup.raw)
            setup.raw(packet, from);
        return;
    }
    stateRepeat = 0;
    ++queryCount;
    query::AnswerPackets out(queryCount, send, [this, &from](std::string_view text) {
        Problem("GameSpy responder: an answer of " + std::to_string(text.size()) + " characters for " +
                Endpoint(from) + " has no key to cut at and is left out");
    });
    bool known = false;
    std::optional<std::string> challenge;
    const Answer* answers[] = {&setup.basic, &setup.info, &setup.rules, &setup.players};
    static constexpr const char* Keys[] = {"basic", "info", "rules", "players", "status", "packets", "echo", "secure"};
    // Keys are answered in this table's order, whatever their order in the query, and each at most
    // once, since Lookup finds only the first; "\basic\\secure\abc" answers basic and then
    // validates "abc".
    for (int key = 0; key < 8; ++key) {
        const std::optional<std::string> value = Lookup(packet, Keys[key]);
        if (!value)
            continue;
        known = true;
        switch (key) {
        case 0:
        case 1:
        case 2:
        case 3:
            out.Add(CallAnswer(*answers[key]));
            break;
        case 4:
            for (const Answer* answer : answers)
                out.Add(CallAnswer(*answer));
            break;
        case 5:
            // Each of the first three parts ends a datagram of its own, unless it is empty, since
            // Flush skips an empty packet; the players part shares its datagram with what follows.
            for (int part = 0; part < 4; ++part) {
                out.Add(CallAnswer(*answers[part]));
                if (part < 3)
                    out.Flush();
            }
            break;
        case 6:
            // An echo value longer than a packet is left out rather than cut.
            if (value->size() <= query::PacketLimit)
                out.Add("\\echo\\" + *value);
            break;
        case 7:
            challenge = value;
            break;
        }
    }
    if (!known)
        Problem("GameSpy responder: a query from " + Endpoint(from) + " holds no known key");
    // The validation follows every other key's answer, just before the final marker.
    if (challenge) {
        if (challenge->size() <= query::MaxChallenge)
            out.Add("\\validate\\" + query::ValidationText(*challenge, setup.secretKey));
        else
            Problem("GameSpy responder: a challenge of " + std::to_string(challenge->size()) + " characters from " +
                    Endpoint(from) + " is refused");
    }
    out.Add("\\final\\");
    out.Flush();
}
