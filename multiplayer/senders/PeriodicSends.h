#pragma once

#include <cstdint>

class MissionRoster;
class NetworkClient;
class SessionMatch;

// What the client sends at the end of its receive loop, once per frame: its request for a squad
// when it has entered a running level without one. The local squad's members go through the
// running level's session (GameSession::SendPendingRecords).
class PeriodicSends {
public:
    void Run(NetworkClient& client, const SessionMatch& match, MissionRoster& roster, bool hosting);

private:
    void RequestOwnSquad(NetworkClient& client, MissionRoster& roster, bool hosting);
};
