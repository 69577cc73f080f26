#pragma once

// What the tests of a hosted match hand the mission: its rules, set field by field, and the slot
// of the player on this machine.

#include "mission/modes/GameRules.h"

#include <cstdint>

class FixedRules : public GameRulesSource {
public:
    GameRules Rules() override { return rules; }
    GameRules rules;
};

inline constexpr std::uint16_t kLocalSlot = 0;
