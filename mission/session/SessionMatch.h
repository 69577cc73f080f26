#pragma once

#include "app/framework/NetworkRole.h"
#include "mission/session/MatchStart.h"

#include <cstdint>

class MissionSession;

// The match as the network's records move it: the session's fields (role, mission file), the
// pause, the game clock, the match's start (its countdown, the wait for the players to load, the
// end request) and the map cycle with its intermission. The level's life beside it answers
// SessionLife. The mission's match implements it; the handlers get it when they are registered.
class SessionMatch {
public:
    virtual ~SessionMatch() = default;

    virtual MissionSession& Session() = 0;
    // Single player, host or client: the session's one answer.
    virtual NetworkRole Role() const = 0;
    virtual bool IsPaused() const = 0;
    virtual void SetPaused(bool paused) = 0;
    // The game clock in seconds, as the host keeps it.
    virtual float GameClock() const = 0;
    virtual void SetGameClock(float seconds) = 0;
    // The session's clock in milliseconds.
    virtual std::uint32_t SessionNow() const = 0;
    virtual void SetStartCountdown(std::uint32_t end) = 0;
    // The match's start: its countdown, the wait for the players to load and the host's end request.
    virtual MatchStart& Start() = 0;
    virtual void OnMapCycle() = 0;
    virtual bool IsIntermission() const = 0;
    virtual void ToggleReady(int slot) = 0;
    virtual void ClientChangeMap(const char* path) = 0;
    // The session ended by the host or the link: the level unloaded and the way back to the main
    // menu taken.
    virtual void LeaveEndedSession() = 0;
};
