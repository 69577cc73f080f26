/*
 * Keeps the memo as a flat list searched in order. Find returns the winner of the first entry that
 * Matches the search. Record copies the caller's curve samples into a new entry, so the entry
 * outlives the arrays it was built from.
 */
#include "physics/GearSearchMemo.h"

#include <cstring>
#include <utility>

bool GearSearchMemo::Matches(const Entry& entry, const Search& search)
{
    // The samples compared to the bit: a search is only known to end alike on the very same numbers.
    const std::size_t bytes = entry.speeds.size() * sizeof(double);
    // The size test comes before the memcmp calls, so the && operator lets them read only as many
    // of the search's doubles as it says it has.
    return entry.gears == search.gears && entry.candidates == search.candidates &&
           entry.speeds.size() == static_cast<std::size_t>(search.curveCount) &&
           std::memcmp(entry.speeds.data(), search.speeds, bytes) == 0 &&
           std::memcmp(entry.powers.data(), search.powers, bytes) == 0;
}

bool GearSearchMemo::Find(const Search& search, int& winner) const
{
    for (const Entry& entry : entries)
        if (Matches(entry, search)) {
            winner = entry.winner;
            return true;
        }
    return false;
}

void GearSearchMemo::Record(const Search& search, int winner)
{
    Entry entry;
    entry.speeds.assign(search.speeds, search.speeds + search.curveCount);
    entry.powers.assign(search.powers, search.powers + search.curveCount);
    entry.gears = search.gears;
    entry.candidates = search.candidates;
    entry.winner = winner;
    entries.push_back(std::move(entry));
}
