#pragma once

// How the screens send a network game to a map: the host's order to the clients, and the entry
// into the map itself.
class MapEntry {
public:
    // The host's order to change map: the clients are told, then the host changes itself.
    virtual void ServerSendChangeMap(const char* path) = 0;
    // Hosting, and the players were already ordered to the map at path.
    virtual bool HasAnnouncedMap(const char* path) const = 0;
    // Reads the path as the mission when it is one, makes it the mission file and begins the
    // level; whether a level now runs. Throws the definition's q3DError.
    virtual bool EnterMap(const char* path) = 0;

protected:
    MapEntry() = default;
    ~MapEntry() = default;
};
