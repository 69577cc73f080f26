#pragma once

#include "multiplayer/query/AnswerBudget.h"
#include "platform/net/UdpSocket.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Lets a listed host be found by the master server and by browsing players: it sends heartbeats
// to the master server and answers the text queries that reach its query port. It knows nothing
// of the game, which fills the answers through its callbacks.
class GameSpyResponder {
public:
    // Each answer callback writes a zero-terminated "\\key\\value" text into the buffer.
    static constexpr std::size_t AnswerSize = 1400;
    // Longer datagrams are cut to this many bytes.
    static constexpr std::size_t MaxQuery = 255;
    // A heartbeat is due this long after the last one, and a state change's repeats this far apart.
    static constexpr std::uint32_t HeartbeatInterval = 300000;
    static constexpr std::uint32_t StateChangeInterval = 30001;
    static constexpr int StateChangeRepeats = 10;
    // Datagrams handled per Process; the rest wait for the next frame, so a flood cannot hold one.
    // The answers to one address are limited in rate besides (query::AnswerBudget): a query whose
    // address has spent its budget is dropped unanswered.
    static constexpr int MaxQueriesPerProcess = 64;

    using Answer = std::function<void(char* buffer, std::size_t size)>;
    using Raw = std::function<void(std::string_view packet, const platform::net::UdpEndpoint& from)>;
    using Send = std::function<void(std::string_view datagram)>;

    struct Setup {
        std::string gameName;  // at most 63 characters
        std::string secretKey; // the validation key
        std::string queryAddress; // "" answers on every address
        std::uint16_t queryPort = 0; // 0 takes a free one
        std::string masterAddress; // "a.b.c.d"; "" sends no heartbeats
        std::uint16_t masterPort = 0;
        Answer basic, info, rules, players;
        Raw raw; // packets that begin with ';'
        std::function<std::uint32_t()> ticks; // milliseconds; the network layer's clock when empty
        std::function<void(const std::string&)> log;
    };

    explicit GameSpyResponder(Setup setup);

    // True once the query socket is bound.
    bool IsOpen() const { return querySocket.IsOpen(); }
    std::uint16_t GetQueryPort() const { return querySocket.GetPort(); }
    bool SendsHeartbeats() const { return heartbeatSocket.IsOpen(); }

    // The per-frame entry: the heartbeat timer, then the queries waiting.
    void Process();
    // Tells the master server at once and again at intervals until it queries.
    void StateChanged();
    // Answers one query (terminated at its first zero byte), each datagram through send.
    void HandleQuery(std::string_view packet, const platform::net::UdpEndpoint& from, const Send& send);

    std::uint32_t QueryCount() const { return queryCount; }

private:
    void CheckHeartbeat();
    void SendHeartbeat(int stateChanged);
    void ReceiveQueries();
    std::string CallAnswer(const Answer& answer);
    void Problem(const std::string& line);
    void Unanswered(const platform::net::UdpEndpoint& from);

    Setup setup;
    platform::net::UdpSocket querySocket;
    platform::net::UdpSocket heartbeatSocket;
    platform::net::UdpEndpoint master;
    bool heartbeatSent = false;
    std::uint32_t lastHeartbeat = 0;
    std::uint32_t queryCount = 0;
    int stateRepeat = 0;
    int problemsLogged = 0;
    query::AnswerBudget budget;
    std::uint32_t unanswered = 0; // queries dropped since the last line about them
    bool unansweredLogged = false;
    std::uint32_t lastUnansweredLog = 0;
    char answerBuffer[AnswerSize] = {};
};
