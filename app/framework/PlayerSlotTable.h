#pragma once

#include "platform/net/NetTypes.h"

// The 32 player slots of a multiplayer game as the screens and the running level ask about them.
// The network code keeps the slots themselves and installs its table in the Application; without
// one every slot is free.
class PlayerSlotTable {
public:
    virtual ~PlayerSlotTable() = default;

    // The slot's player name; null for a slot out of range, free or without a name.
    virtual const char* Name(int slot) const = 0;
    virtual bool InUse(int slot) const = 0;
    virtual void Clear(int slot) = 0;
    // Frees the slot that holds this player (address and port); false when none does.
    virtual bool ClearByAddress(const platform::net::PlayerId& id) = 0;
};
