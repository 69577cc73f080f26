/*
 * Fills the save-time record from the system clock and local time zone, and marks a level item
 * record taken by its identifier.
 */
#include "mission/save/SaveGameFields.h"

#include <chrono>
#include <ctime>

void SaveGameFields::StampSaveTime()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::int64_t milliseconds = duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // One clock reading split in two, so seconds and milliseconds agree: 1234567 ms gives 1234 s
    // and 567 ms.
    saveTime.seconds = milliseconds / 1000;
    saveTime.milliseconds = std::uint16_t(milliseconds % 1000);
    const std::time_t seconds = std::time_t(saveTime.seconds);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_gmtoff is in seconds east of UTC: 3600 gives 60 minutes.
    saveTime.zoneMinutes = std::int16_t(local.tm_gmtoff / 60);
    // A negative tm_isdst (unknown) counts as no daylight saving.
    saveTime.daylight = std::int16_t(local.tm_isdst > 0 ? 1 : 0);
}

bool SaveGameFields::MarkLevelItemTaken(std::int32_t id)
{
    // Only the first record with the identifier is marked.
    for (LevelItemRecord& record : levelItems)
        if (record.id == id) {
            record.taken = true;
            return true;
        }
    return false;
}
