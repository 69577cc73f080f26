#pragma once

#include <cstdint>

class MissionRoster;
class NetworkClient;
class SessionLife;
class SessionMatch;

namespace handlers {
class Shell;
}

// What the client sends at the end of its receive loop, once per frame: its request for a squad
// when it has entered a running level without one, made again while no squad comes, but not while
// a game the host loaded waits for its players (the place comes with that game). The local squad's members go through the
// running level's session (GameSession::SendPendingRecords).
class PeriodicSends {
public:
    // How long a request for a squad waits for its answer before it is made again (session clock).
    static constexpr std::uint32_t SquadAskAgainMs = 3000;

    // `shell` gives the player's soldiers' model for a request without one of its own.
    explicit PeriodicSends(const handlers::Shell& shell) : shell(shell) {}

    void Run(NetworkClient& client, SessionMatch& match, const SessionLife& life, MissionRoster& roster,
             bool hosting);

private:
    void RequestOwnSquad(NetworkClient& client, MissionRoster& roster, bool hosting, std::uint32_t now);

    const handlers::Shell& shell;
    std::uint32_t squadAskedAt = 0;
};
