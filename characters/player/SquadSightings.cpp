/*
 * Keeps a small fixed list of recently seen enemy identifiers with their ages. Note refreshes an
 * entry or adds one, overwriting the oldest when all 16 are used; Age adds the elapsed time and
 * compacts out the stale ones; Recent is a linear search.
 */
#include "characters/player/SquadSightings.h"

#include <cmath>

void SquadSightings::Note(std::uint16_t enemy)
{
    if (enemy == kNone)
        return;
    int slot = 0;
    for (; slot < count; ++slot)
        if (entries[slot].enemy == enemy)
            break;
    // A new identifier takes the next free entry or, when full, the one with the largest age.
    if (slot == count) {
        if (count < kCapacity) {
            ++count;
        } else {
            slot = 0;
            for (int i = 1; i < count; ++i)
                if (entries[i].age > entries[slot].age)
                    slot = i;
        }
    }
    entries[slot] = {enemy, 0.0f};
}

void SquadSightings::Age(float elapsed)
{
    // Zero, negative, NaN and infinite steps are ignored, so a bad frame time cannot wipe the
    // list.
    if (!std::isfinite(elapsed) || elapsed <= 0.0f)
        return;
    // Entries are shifted down in place, so the survivors keep their order.
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        entries[i].age += elapsed;
        if (entries[i].age <= kMemorySeconds)
            entries[kept++] = entries[i];
    }
    count = kept;
}

bool SquadSightings::Recent(std::uint16_t enemy) const
{
    if (enemy == kNone)
        return false;
    for (int i = 0; i < count; ++i)
        if (entries[i].enemy == enemy)
            return true;
    return false;
}
