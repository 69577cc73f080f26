#pragma once

#include "mission/save/SaveBuffers.h"
#include "mission/save/SaveGameFields.h"

// What the mission keeps for its saved-game files between one save or load and the next: the
// values a save carries that the mission keeps nowhere else, and the buffers the files are laid
// out and read in.
struct MissionSaves {
    SaveGameFields fields;
    SaveBuffers buffers;
};
