#pragma once

#include <cstdint>
#include <vector>

class CarriedItem;

// The items lying in the level's world (MissionLevel::looseItems), newest first.

// Takes the item out of the list and deletes it; nothing for null.
void DeleteLooseItem(std::vector<CarriedItem*>& looseItems, CarriedItem* item);
// Deletes the loose items whose delete time (network clock, ms) has passed.
void DeleteExpiredLooseItems(std::vector<CarriedItem*>& looseItems, std::uint32_t now);
