#pragma once

#include "menus/common/ScreenFlow.h"

// A network game's way into its map from the menus: the host orders every player to it and enters
// it, a client enters the map its host named. On a map that does not load the session ends and
// the main menu follows; false then, and false while a client's host has named no map yet.
bool EnterNetworkMap(const ScreenContext& context);

// Whether a client still waits for its host to start the game: connected, not hosting, and no map
// named by the host yet.
bool WaitingForHostToStart(const RunningMission& mission);
