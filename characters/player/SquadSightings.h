#pragma once

#include <cstdint>

// The enemies one squad soldier has made out lately, by object identifier, each with the seconds
// since he last did. The squad's members ask each other's lists, so a mate knows what the squad
// has seen. A full list gives up its oldest entry.
class SquadSightings {
public:
    static constexpr int kCapacity = 16;
    // How long a sighting stays fresh enough for the squad to act on it (seconds).
    static constexpr float kMemorySeconds = 10.0f;
    // An object without an identifier (a client's copy not yet named): never noted.
    static constexpr std::uint16_t kNone = 0xFFFF;

    // The enemy was made out just now.
    void Note(std::uint16_t enemy);
    // Time passes: sightings older than kMemorySeconds are forgotten.
    void Age(float elapsed);
    // Whether the enemy was made out within the last kMemorySeconds.
    bool Recent(std::uint16_t enemy) const;
    void Clear() { count = 0; }

private:
    struct Entry {
        std::uint16_t enemy = 0;
        float age = 0.0f;
    };
    Entry entries[kCapacity];
    int count = 0;
};
