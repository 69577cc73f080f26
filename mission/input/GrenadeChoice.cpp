/*
 * Scans the inventory once: it returns at the first grenade of slot class 2 and otherwise
 * remembers the last grenade outside class 0.
 */
#include "mission/input/GrenadeChoice.h"

#include "characters/objects/CarriedItem.h"

namespace {

constexpr int FirstSlotClass = 0;
constexpr int GrenadeSlotClass = 2;

} // namespace

CarriedItem* ChooseGrenade(const std::vector<CarriedItem*>& inventory)
{
    CarriedItem* fallback = nullptr;
    for (CarriedItem* item : inventory) {
        if (!item || !item->IsGrenade())
            continue;
        const int slotClass = item->GetSlotKind();
        if (slotClass == GrenadeSlotClass)
            return item;
        // Class 0 grenades are never chosen, and each later qualifying grenade overwrites the
        // earlier one.
        if (slotClass != FirstSlotClass)
            fallback = item;
    }
    return fallback;
}
