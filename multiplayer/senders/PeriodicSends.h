#pragma once

#include <cstdint>

class MissionRoster;
class NetworkClient;
class SessionMatch;

// What the client sends at the end of its receive loop, once per frame: its request for a squad
// when it has entered a running level without one, made again while no squad comes. The local squad's members go through the
// running level's session (GameSession::SendPendingRecords).
class PeriodicSends {
public:
    // How long a request for a squad waits for its answer before it is made again (session clock).
    static constexpr std::uint32_t SquadAskAgainMs = 3000;

    void Run(NetworkClient& client, const SessionMatch& match, MissionRoster& roster, bool hosting);

private:
    void RequestOwnSquad(NetworkClient& client, MissionRoster& roster, bool hosting, std::uint32_t now);

    std::uint32_t squadAskedAt = 0;
};
