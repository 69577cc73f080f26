#pragma once

#include <cstdint>

// What the host tells every player of the state of its game: that a mission runs, that the game
// is paused, that it waits for its players to load ("unpause to start"), the start countdown and
// the game clock. The game's network implements it (it sits above the mission); every call does
// nothing unless this machine's server runs.
class SessionSends {
public:
    virtual ~SessionSends() = default;

    virtual void ServerSendMissionRunning() = 0;
    virtual void ServerSendPause(bool paused) = 0;
    virtual void ServerSendUnpauseToStart(bool waiting) = 0;
    // The countdown's remaining milliseconds, time-stamped so that each player ends it together.
    virtual void ServerSendStartCountdown(std::uint32_t remainingMs) = 0;
    virtual void ServerSendGameClock(float seconds) = 0;
};
