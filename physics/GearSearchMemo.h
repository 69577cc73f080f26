#pragma once

#include <cstdint>
#include <vector>

// The gear searches' winners within one level. A search runs in units of the maximum speed and
// the wheel radius, so its winner depends only on the engine curve, the gear count and which
// candidate spacings give usable gears; a vehicle that agrees with an earlier one on all three
// takes that one's winner instead of searching again. Owned by the level's vehicles and made
// afresh for each level load; a vehicle set up without one searches by itself.
class GearSearchMemo {
public:
    // What a search depends on; the curve is read, not kept.
    struct Search {
        int curveCount = 0;
        const double* speeds = nullptr;
        const double* powers = nullptr;
        int gears = 0;
        std::uint64_t candidates = 0;  // bit k: the candidate spacing (99 - k) / 100 is tried
    };

    // The winning candidate (-1 when none reached the maximum speed) of an earlier search equal
    // to this one; false when there was none.
    bool Find(const Search& search, int& winner) const;
    // Called after Find found none for the search.
    void Record(const Search& search, int winner);
    // How many different searches were recorded.
    int Searches() const { return static_cast<int>(entries.size()); }

private:
    struct Entry {
        std::vector<double> speeds, powers;
        int gears = 0;
        std::uint64_t candidates = 0;
        int winner = -1;
    };
    static bool Matches(const Entry& entry, const Search& search);

    std::vector<Entry> entries;
};
