#pragma once

// The level's loose items as the tests look them up: the one of a name, or the first of a class.

#include "characters/objects/CarriedItem.h"

#include <cstring>
#include <vector>

namespace looseitems {

// The first item of that name as the class asked; null when none is or it is of another class.
template <class Kind>
Kind* Named(const std::vector<CarriedItem*>& items, const char* name)
{
    for (CarriedItem* item : items)
        if (std::strcmp(item->name, name) == 0)
            return dynamic_cast<Kind*>(item);
    return nullptr;
}

template <class Kind>
Kind* First(const std::vector<CarriedItem*>& items)
{
    for (CarriedItem* item : items)
        if (auto* found = dynamic_cast<Kind*>(item))
            return found;
    return nullptr;
}

} // namespace looseitems
