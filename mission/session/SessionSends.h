#pragma once

#include <cstdint>

// What the host tells every player of the state of its game: that a mission runs, that the game
// is paused, that it waits for its players to load ("unpause to start"), that it loaded a new
// game, the start countdown and the game clock; and this machine's word to the host that its
// player has loaded the level. The game's network implements it (it sits above the mission);
// every host's call does nothing unless this machine's server runs.
class SessionSends {
public:
    virtual ~SessionSends() = default;

    virtual void ServerSendMissionRunning() = 0;
    virtual void ServerSendPause(bool paused) = 0;
    virtual void ServerSendUnpauseToStart(bool waiting) = 0;
    // The countdown's remaining milliseconds, time-stamped so that each player ends it together.
    virtual void ServerSendStartCountdown(std::uint32_t remainingMs) = 0;
    virtual void ServerSendGameClock(float seconds) = 0;
    // The host loaded a saved game: every player loads it anew from the host.
    virtual void ServerSendNewGameLoaded() = 0;
    // The host saved the game under the quick-save identifier: each player keeps his place in it
    // (his slot, his character, his team) for the time the host loads it again.
    virtual void ServerSendQuicksaveInfo(std::int64_t saveId, std::uint16_t number) = 0;
    // This machine's player has loaded the level: its slot is marked loaded here and the host
    // learns it (the other players through the host). With a previous slot (-1 none), the slot
    // takes over the squads that slot held, `memberIndex` its character among them (255 none).
    virtual void SendLevelLoaded(std::uint8_t memberIndex, int previousSlot) = 0;
};
