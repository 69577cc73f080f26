/*
 * Builds the host's query responder and the four "\\key\\value" answers it gives. The constructor
 * makes a GameSpyResponder from the Place. If a specific port can't be bound, it builds a second
 * one on port 0, then logs where it listens. MakeResponder wires the answer callbacks: basic holds
 * a copy of the game name, rules reads the published settings, and info and players read the
 * server, the slots and the score source through this object each time a query arrives. Each
 * answer is built as a std::string and then copied into the responder's buffer by WriteInto, which
 * cuts it and ends it with a zero byte.
 */
#include "multiplayer/query/QueryReporting.h"

#include "multiplayer/NetworkServer.h"
#include "multiplayer/PlayerSlot.h"
#include "multiplayer/ServerSettings.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// A backslash inside a value would start a new key for the reader: it becomes a slash.
std::string Value(const char* text)
{
    // A null text gives an empty value. A path such as "C:\maps\a" is sent as "C:/maps/a".
    std::string value = text ? text : "";
    std::replace(value.begin(), value.end(), '\\', '/');
    return value;
}

// Appends one pair with no separator after the value, so pairs chain: "numplayers" 3 then
// "maxplayers" 8 gives "\numplayers\3\maxplayers\8". The key is written unchanged, so a key must
// hold no backslash.
void Pair(std::string& answer, const char* key, const std::string& value)
{
    answer += '\\';
    answer += key;
    answer += '\\';
    answer += value;
}

// Integer fields and literals such as 0 take this overload and go out in decimal through
// std::to_string.
void Pair(std::string& answer, const char* key, long value)
{
    Pair(answer, key, std::to_string(value));
}

// Copies at most size - 1 bytes, so the terminator always fits. With size 1400, a 1500-byte answer
// keeps its first 1399 bytes followed by a zero. A size of 0 leaves the buffer untouched.
void WriteInto(const std::string& answer, char* buffer, std::size_t size)
{
    if (size == 0)
        return;
    const std::size_t length = std::min(answer.size(), size - 1);
    answer.copy(buffer, length);
    buffer[length] = '\0';
}

// Only these two values get names; any other game type is answered as "Undefined".
const char* GameTypeName(std::int32_t gameType)
{
    switch (gameType) {
    case ServerSettings::Deathmatch:
        return "Deathmatch";
    case ServerSettings::Cooperative:
        return "Cooperative";
    default:
        return "Undefined";
    }
}

} // namespace

QueryReporting::QueryReporting(const NetworkServer& server, const PlayerSlots& slots, ScoreSource scores,
                               const Place& place, std::function<std::uint32_t()> ticks,
                               std::function<void(const std::string&)> log)
    : server(server), slots(slots), scores(std::move(scores))
{
    responder = MakeResponder(place, ticks, log);
    // A second copy of the program on this machine may hold the port: any free one serves.
    if (!responder->IsOpen() && place.queryPort != 0) {
        Place anyPort = place;
        anyPort.queryPort = 0;
        // The first responder is destroyed before the second is built, so at most one exists at
        // any time.
        responder.reset();
        responder = MakeResponder(anyPort, ticks, log);
    }
    // If both tries fail, the closed responder is kept, IsOpen reports false and nothing is
    // logged.
    if (log && responder->IsOpen())
        log("GameSpy responder: answering queries on UDP port " + std::to_string(responder->GetQueryPort()) +
            (responder->SendsHeartbeats() ? ", heartbeats to " + place.masterAddress + ":" +
                                                std::to_string(place.masterPort)
                                          : std::string(", no heartbeats")));
}

std::unique_ptr<GameSpyResponder> QueryReporting::MakeResponder(const Place& place, std::function<std::uint32_t()> ticks,
                                                                std::function<void(const std::string&)> log)
{
    GameSpyResponder::Setup setup;
    setup.gameName = place.gameName;
    setup.secretKey = SecretKey;
    setup.queryAddress = place.queryAddress;
    setup.queryPort = place.queryPort;
    setup.masterAddress = place.masterAddress;
    setup.masterPort = place.masterPort;
    setup.ticks = std::move(ticks);
    setup.log = std::move(log);
    // The basic callback holds its own copy of the name, so it does not depend on the caller's
    // Place staying alive.
    const std::string gameName = place.gameName;
    setup.basic = [gameName](char* buffer, std::size_t size) { WriteInto(BasicAnswer(gameName), buffer, size); };
    // This callback and the players one capture this. That works because the responder is owned
    // here and dies with this object, and it is one reason copying is deleted.
    setup.info = [this](char* buffer, std::size_t size) {
        ServerSettings settings;
        // The settings are read again at every query, so answers follow changes made while
        // hosting.
        NetworkServer::GetServerSettings(&settings);
        WriteInto(InfoAnswer(settings, server.GetPort(), server.GetConnectedPlayers(), server.GetAllowedPlayers()),
                  buffer, size);
    };
    setup.rules = [](char* buffer, std::size_t size) {
        ServerSettings settings;
        NetworkServer::GetServerSettings(&settings);
        WriteInto(RulesAnswer(settings), buffer, size);
    };
    setup.players = [this](char* buffer, std::size_t size) {
        // With no score source, a default-constructed table supplies the scores and deaths.
        WriteInto(PlayersAnswer(scores ? scores() : protocol::ScoreTableRecord{}), buffer, size);
    };
    return std::make_unique<GameSpyResponder>(std::move(setup));
}

std::string QueryReporting::BasicAnswer(const std::string& gameName)
{
    std::string answer;
    Pair(answer, "gamename", Value(gameName.c_str()));
    Pair(answer, "gamever", "1.0");
    Pair(answer, "location", 0);
    return answer;
}

std::string QueryReporting::InfoAnswer(const ServerSettings& settings, std::uint16_t gamePort, int players,
                                       int maxPlayers)
{
    std::string answer;
    // An empty server name falls back to UnnamedServer. Free text goes through Value; fixed words
    // and game type names need no escaping.
    Pair(answer, "hostname", Value(settings.serverName[0] ? settings.serverName : ServerSettings::UnnamedServer));
    Pair(answer, "hostport", gamePort);
    Pair(answer, "mapname", Value(settings.mapPath));
    Pair(answer, "gametype", GameTypeName(settings.gameType));
    Pair(answer, "numplayers", players);
    Pair(answer, "maxplayers", maxPlayers);
    Pair(answer, "gamemode", "openplaying");
    return answer;
}

std::string QueryReporting::RulesAnswer(const ServerSettings& settings)
{
    std::string answer;
    Pair(answer, "password", settings.passwordSet);
    Pair(answer, "timelimit", settings.mapCycleTime);
    Pair(answer, "fraglimit", settings.cycleScore);
    Pair(answer, "teams", settings.teamCount);
    Pair(answer, "lives", settings.lives);
    Pair(answer, "difficulty", settings.difficulty);
    Pair(answer, "friendlyfire", settings.friendlyFire);
    return answer;
}

// Players are numbered densely over the slots in use. With slots 0 and 3 in use, the keys are
// player_0 and player_1, while the second player's score, deaths and ping still come from slot 3's
// entries.
std::string QueryReporting::PlayersAnswer(const protocol::ScoreTableRecord& scores) const
{
    std::string answer;
    int number = 0;
    for (int slot = 0; slot < PlayerSlots::Count; ++slot) {
        const PlayerSlot* player = slots.Get(slot);
        if (!player || !player->InUse())
            continue;
        const std::string n = std::to_string(number++);
        Pair(answer, ("player_" + n).c_str(), Value(player->name));
        Pair(answer, ("score_" + n).c_str(), scores.scores[std::size_t(slot)]);
        Pair(answer, ("deaths_" + n).c_str(), scores.deaths[std::size_t(slot)]);
        Pair(answer, ("ping_" + n).c_str(), server.GetLastPing(std::uint16_t(slot)));
    }
    return answer;
}
