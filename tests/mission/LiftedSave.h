#pragma once

// What a game loaded from a save of it writes back at once: a load lifts every squad soldier 3.0
// clear of the ground to fall back onto it, so the save taken before any frame has passed is the
// game's own save with each of them 3.0 higher. Written here by raising them, saving and putting
// each back exactly where it stood.
#include "characters/player/Player.h"
#include "mission/MissionState.h"
#include "mission/save/SaveGameLayout.h"

#include <cstdint>
#include <utility>
#include <vector>

inline std::vector<std::uint8_t> SavedWithTheSquadsLifted(MissionState& mission)
{
    std::vector<std::pair<Player*, float>> heights;
    for (Character* character : mission.level.characters)
        if (Player* soldier = AsPlayer(character); soldier && soldier->GetSquad()) {
            heights.emplace_back(soldier, soldier->position.y);
            soldier->position.y += 3.0f;
        }
    std::vector<std::uint8_t> bytes = mission.SaveToMemory(SaveGameLayout::MissionKind);
    for (const auto& [soldier, y] : heights)
        soldier->position.y = y;
    return bytes;
}
