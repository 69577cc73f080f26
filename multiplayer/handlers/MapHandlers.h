#pragma once

#include <cstdint>
#include <string>

class SessionLife;
class SessionMatch;
struct ServerSettings;

namespace protocol {
class Dispatcher;
}

// The map a client plays: the host's map in its settings, and its order to change map (129).
namespace handlers {

// The latest map change a client took from the host, held until its receive loop has ended and no
// level is loading (a change unloads and loads levels, which neither the loop nor a load must see
// happen under its feet). Held apart from the packets, it blocks none of those behind it.
struct MapChanges {
    bool applied = false;        // a change was taken
    std::uint32_t lastTime = 0;  // its sender's time
    std::string lastMap;
    std::string pending;         // to change to once the loop ends; empty for none

    // Takes a change ordered at `time`: an order older than the last one taken changes to the
    // last map again.
    void Take(const std::string& map, std::uint32_t time);
    // Forgets a pending change that would restart the match on `currentMap` from the automatic
    // save (the same map, not a mission file): a running game that came after the order holds
    // the match as the host plays it since. True when one was forgotten.
    bool DropRestartOf(const char* currentMap);
};

// A client's copy of the host's settings names the map the host plays: the mission file of a
// client that has no level yet (a path outside the game's folder is refused with a log line).
void TakeServerMap(const ServerSettings& settings, SessionMatch& match, const SessionLife& life);

void RegisterClientMaps(protocol::Dispatcher& dispatcher, MapChanges& changes);
// Runs the change the loop left pending; one that comes while a level loads is held until the
// level runs.
// The start countdown a client sets as it takes the host's order to change map.
inline constexpr std::uint32_t ChangeMapCountdownMs = 10000;
void ApplyPendingMapChange(MapChanges& changes, SessionMatch& match, const SessionLife& life);

} // namespace handlers
