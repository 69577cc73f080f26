#include "mission/rules/LooseItems.h"

#include "characters/objects/CarriedItem.h"

#include <algorithm>

void DeleteLooseItem(std::vector<CarriedItem*>& looseItems, CarriedItem* item)
{
    if (!item)
        return;
    looseItems.erase(std::remove(looseItems.begin(), looseItems.end(), item), looseItems.end());
    item->Detach();
    delete item;
}

// A dropped item of a network game lies only as long as the server's delete delay; the delay is
// the same on every copy, so each copy clears its own ground without a record. A dropped capture
// flag stays: its game mode holds it and sends it home by its own rules.
void DeleteExpiredLooseItems(std::vector<CarriedItem*>& looseItems, std::uint32_t now)
{
    for (CarriedItem* item : std::vector<CarriedItem*>(looseItems)) {
        if (item && !item->owner && item->category != CarriedItem::Flag && item->deleteTime != 0 &&
            now >= item->deleteTime)
            DeleteLooseItem(looseItems, item);
    }
}
