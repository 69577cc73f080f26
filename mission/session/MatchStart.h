#pragma once

#include <cstdint>

// The start and the end of a network game's match as every machine keeps them: the countdown
// before the players may enter a new map, the wait until every player has loaded a game the host
// loaded ("unpause to start") with each slot's loaded mark, and the host's word that the game is
// to end. Times are the networking layer's milliseconds; 0 means none.
struct MatchStart {
    // The longest countdown a host's record may start: a longer one would lock the players out.
    static constexpr std::uint32_t LongestCountdownMs = 60000;
    static constexpr int Slots = 32;
    // What the host shows, and sends, while the game waits for its players to load.
    static constexpr const char* UnpauseToStartNotice = "Unpause to start. Users not loaded will spectate.";

    std::uint32_t countdownEnd = 0;
    // Set while the countdown runs: nobody may leave spectating before the match starts.
    bool spectatorLock = false;
    // The new-map notice: the game waits for its players to load before it is unpaused.
    bool waitingToStart = false;
    bool loaded[Slots] = {};
    // The host's word that the game is to end (the "/endgame" command; 182 sets it, 186 clears it).
    bool endRequested = false;

    // The countdown's end for `remaining` ms from `now`, shortened by the record's transit time;
    // 0 (none) when nothing is left.
    static std::uint32_t EndAfter(std::uint32_t now, std::uint32_t remaining, std::uint32_t transit = 0);
    // What is left of the countdown at `now`; 0 when none runs or it has passed.
    std::uint32_t Remaining(std::uint32_t now) const;
    // Takes a countdown end: one already past (or 0) leaves none. Whether a countdown now runs.
    bool Set(std::uint32_t end, std::uint32_t now);
    // Every slot loaded or not, and the notice taken down.
    void Reset();
    // A new level: no player has loaded it yet.
    void ClearLoaded();
};
