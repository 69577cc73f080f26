#pragma once

#include "mission/rules/MissionRoster.h"

#include <array>
#include <cstdint>

class NetworkServer;
class SessionLife;

// The host's score table to every other player, after its loop, when it changed since it last
// went (99); the host's own player reads the table itself.
class ScoreTableSends {
public:
    void Run(NetworkServer& server, std::uint16_t ownSlot, const SessionLife& life, const MissionRoster& roster);

private:
    std::array<std::uint8_t, MissionRoster::ScoreTableSize> sent{};
};
