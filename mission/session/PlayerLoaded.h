#pragma once

#include <cstdint>

class MissionNetwork;
struct MatchStart;

// This machine's player has loaded the level: its slot is marked loaded here and the host learns
// it (the other players through the host). With a previous slot (-1 none), the slot takes over the
// squads that slot held, `memberIndex` its character among them (255 none). Nothing while this
// machine's client has no player slot.
void TellPlayerLoaded(MissionNetwork& network, MatchStart& match, std::uint8_t memberIndex, int previousSlot);
