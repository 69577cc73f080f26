#pragma once

#include <vector>

class CarriedItem;

// The grenade "Toggle Grenade" takes out of an inventory: the first grenade of the third to fifth
// slots' class (2), else the last grenade of any other class but the first slot's (0); null when
// none qualifies.
CarriedItem* ChooseGrenade(const std::vector<CarriedItem*>& inventory);
