#pragma once

#include "multiplayer/query/GameSpyResponder.h"
#include "protocol/SessionRecords.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class NetworkServer;
class PlayerSlots;
struct ServerSettings;

// The game's side of the query responder while it hosts: opens the responder on the query port
// and fills its answers from the running server, its published settings, the player slots and
// the match's score table.
class QueryReporting {
public:
    // The port queries are answered on (a free one when it is taken) and the master server's
    // heartbeat port.
    static constexpr std::uint16_t QueryPort = 60003;
    static constexpr std::uint16_t HeartbeatPort = 27900;
    static constexpr const char* SecretKey = "Qb7xLm";

    struct Place {
        std::string queryAddress;        // "" answers on every address
        std::uint16_t queryPort = QueryPort;
        std::string masterAddress;       // "" sends no heartbeats
        std::uint16_t masterPort = HeartbeatPort;
        std::string gameName;
    };

    QueryReporting(const QueryReporting&) = delete;
    QueryReporting& operator=(const QueryReporting&) = delete;
    // The match's scores as they stand when a query asks.
    using ScoreSource = std::function<protocol::ScoreTableRecord()>;

    QueryReporting(const NetworkServer& server, const PlayerSlots& slots, ScoreSource scores, const Place& place,
                   std::function<std::uint32_t()> ticks, std::function<void(const std::string&)> log);

    bool IsOpen() const { return responder->IsOpen(); }
    std::uint16_t GetQueryPort() const { return responder->GetQueryPort(); }
    void Process() { responder->Process(); }
    void StateChanged() { responder->StateChanged(); }
    GameSpyResponder& Responder() { return *responder; }

    // The four answers, each a "\\key\\value" text.
    static std::string BasicAnswer(const std::string& gameName);
    static std::string InfoAnswer(const ServerSettings& settings, std::uint16_t gamePort, int players, int maxPlayers);
    static std::string RulesAnswer(const ServerSettings& settings);
    std::string PlayersAnswer(const protocol::ScoreTableRecord& scores) const;

private:
    std::unique_ptr<GameSpyResponder> MakeResponder(const Place& place, std::function<std::uint32_t()> ticks,
                                                    std::function<void(const std::string&)> log);

    const NetworkServer& server;
    const PlayerSlots& slots;
    ScoreSource scores;
    std::unique_ptr<GameSpyResponder> responder;
};

// What the program above tells the network about listing: whether the host is listed now, where
// the master server is and the game's name there. Unset members mean "never listed".
struct QueryListing {
    std::function<bool()> listed;
    std::function<std::string()> masterAddress;
    std::string gameName;
    std::uint16_t masterPort = QueryReporting::HeartbeatPort;
};
