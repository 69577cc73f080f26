#pragma once

#include <cstdint>
#include <vector>

// The values a saved game carries that no other part of the mission keeps: when the game was
// saved, the level value and the display switches that have no live counterpart. Each is written and read back unchanged.
struct SaveGameFields {
    static constexpr int DisplaySwitchBytes = 22;
    static constexpr int LiveDisplaySwitches = 9; // the first bytes mirror the HUD's own switches

    // The moment of the last save from the game (quick save, save screen): seconds since 1970,
    // milliseconds, time-zone offset in minutes, daylight-saving flag.
    struct TimeRecord {
        std::int64_t seconds = 0;
        std::uint16_t milliseconds = 0;
        std::int16_t zoneMinutes = 0;
        std::int16_t daylight = 0;
    };

    TimeRecord saveTime;
    // The save time the saved game read last was written with: a hosted game's save is known by
    // it (its players keep their places under it), while the host keeps its own save time.
    TimeRecord loadedSaveTime;
    std::int32_t levelValue = 0;
    std::uint8_t displaySwitches[DisplaySwitchBytes] = {};

    // The level's item records a mission item stands for: an identifier and whether a mission
    // item of it has been loaded (taken). Kept in memory only.
    struct LevelItemRecord {
        std::int32_t id = 0;
        bool taken = false;
    };
    std::vector<LevelItemRecord> levelItems;

    // Takes the wall clock into saveTime.
    void StampSaveTime();
    // Marks the record with the identifier taken; false when none has it.
    bool MarkLevelItemTaken(std::int32_t id);
};
