#pragma once

// A player-slot table whose slots the test names: a slot with a name is in use.

#include "app/framework/PlayerSlotTable.h"

#include <array>
#include <string>

class NamedPlayerSlots : public PlayerSlotTable {
public:
    std::array<std::string, 32> names;
    const char* Name(int slot) const override
    {
        return slot >= 0 && slot < 32 && !names[std::size_t(slot)].empty() ? names[std::size_t(slot)].c_str() : nullptr;
    }
    bool InUse(int slot) const override { return Name(slot) != nullptr; }
    void Clear(int slot) override
    {
        if (slot >= 0 && slot < 32)
            names[std::size_t(slot)].clear();
    }
    // The test's slots hold names only, no addresses.
    bool ClearByAddress(const platform::net::PlayerId&) override { return false; }
};
