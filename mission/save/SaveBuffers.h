#pragma once

#include <cstdint>
#include <vector>

// Where saved games are laid out and read, kept from one save or load to the next so that neither
// allocates nor clears them again: a load's file bytes and its copy of the game to fall back on,
// and a save's layout before its one write.
struct SaveBuffers {
    std::vector<std::uint8_t> loadBytes;
    std::vector<std::uint8_t> loadBackup;
    std::vector<std::uint8_t> saveBytes;
};
