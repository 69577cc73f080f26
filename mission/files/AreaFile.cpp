#include "mission/files/AreaFile.h"

#include "app/framework/FileHelpers.h"
#include "engine/core/q3DError.h"
#include "platform/os/Path.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr const char* areaParameterNames[4] = {"First", "Second", "Third", "Fourth"};

// A finite number at the start of the line, as the values have always been read (what follows
// it is ignored); false when the line does not start with one.
bool ReadAreaValue(const char* line, float& value)
{
    char* end = nullptr;
    const float read = std::strtof(line, &end);
    if (end == line || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

} // namespace

std::string AreaFilePath(const char* missionFile)
{
    const platform::os::PathParts parts = platform::os::SplitPath(missionFile ? missionFile : "");
    return parts.drive + parts.dir + parts.fname + ".txt";
}

void ReadAreaFile(PackFile* file, const char* path, float (&rectangle)[4])
{
    float read[4];
    char line[256];
    for (int i = 0; i < 4; ++i) {
        if (!ReadConfigLine(file, line, sizeof line) || !ReadAreaValue(line, read[i]))
            throw q3DError("Invalid data in %s.  %s parameter.", path, areaParameterNames[i]);
        // An edge at or before its opposite one leaves no ground inside: every squad would stand
        // outside at once and end the battle as it starts.
        if (i >= 2 && read[i] <= read[i - 2])
            throw q3DError("Invalid data in %s.  %s parameter.", path, areaParameterNames[i]);
    }
    for (int i = 0; i < 4; ++i)
        rectangle[i] = read[i];
}
