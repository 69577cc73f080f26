// The patrol path file of a map ("<map>.pth"), read and written apart from the mission so that
// the reader can be driven by any text: each character's start line (with its group leader's
// position when it follows one), its waypoints and a closing "*".
#include "mission/loading/PatrolPaths.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "engine/filesystem/PackFile.h"
#include "platform/os/File.h"

namespace {

constexpr std::size_t lineLimit = 1023;
// Beyond any map's patrols; a file asking for more is not a patrol file.
constexpr std::size_t waypointLimit = 65536;
constexpr std::size_t characterLimit = 65536;
// Farther than any map reaches.
constexpr float coordinateLimit = 1.0e6f;

// One number as the path editor writes it, read the same whatever the program's locale: leading
// blanks and a plus sign are skipped; what does not parse reads as 0.
float ParseValue(const char* first, const char* last)
{
    while (first != last && (*first == ' ' || *first == '\t'))
        ++first;
    if (first != last && *first == '+')
        ++first;
    float value = 0.0f;
    const std::from_chars_result result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range)
        return HUGE_VALF; // refused below as beyond any map
    return result.ec == std::errc() ? value : 0.0f;
}

// The values of a line separated by commas (or line ends); a value that does not parse reads as 0.
// False for a value that parses to something no patrol holds (not finite, or beyond any map).
bool SplitValues(const char* line, std::vector<float>& values)
{
    values.clear();
    const char* at = line;
    while (*at && *at != '\n' && *at != '\r') {
        const std::size_t length = std::strcspn(at, ",\r\n");
        const float value = ParseValue(at, at + length);
        if (!std::isfinite(value) || std::fabs(value) > coordinateLimit)
            return false;
        values.push_back(value);
        at += length;
        if (*at == ',')
            ++at;
    }
    return true;
}

bool EndsReading(const char* line)
{
    return line[0] == '\0' || line[0] == '\n' || line[0] == '\r' || line[0] == '*';
}

Vector3 At(const std::vector<float>& values, std::size_t first)
{
    const auto value = [&](std::size_t i) { return i < values.size() ? values[i] : 0.0f; };
    return Vector3(value(first), value(first + 1), value(first + 2));
}

} // namespace

bool ReadPatrolPathFile(PackFile* file, std::vector<PatrolPathRecord>& records, std::string& error)
{
    records.clear();
    error.clear();
    char line[lineLimit + 1];
    std::vector<float> values;
    std::size_t waypoints = 0;
    int lineNumber = 0;
    PatrolPathRecord* current = nullptr;
    const auto fail = [&](const char* reason) {
        char text[128];
        std::snprintf(text, sizeof text, "%s on line %d", reason, lineNumber);
        error = text;
        records.clear();
        return false;
    };
    while (PackFileGets(line, int(sizeof line), file)) {
        ++lineNumber;
        const std::size_t length = std::strlen(line);
        if (length == lineLimit && line[length - 1] != '\n' && !PackFileEof(file))
            return fail("a line longer than 1023 characters");
        if (!current) {
            if (EndsReading(line))
                break;
            if (!SplitValues(line, values))
                return fail("a number out of range");
            if (records.size() >= characterLimit)
                return fail("more than 65536 characters");
            records.emplace_back();
            current = &records.back();
            current->start = At(values, 0);
            current->hasLeader = values.size() >= 6;
            if (current->hasLeader)
                current->leader = At(values, 3);
            continue;
        }
        if (line[0] == '*') {
            current = nullptr;
            continue;
        }
        // An empty line among a character's waypoints carries no point (read as numbers it would
        // be one at the map's origin): the waypoints go on to the block's "*".
        if (line[0] == '\0' || line[0] == '\n' || line[0] == '\r')
            continue;
        if (!SplitValues(line, values))
            return fail("a number out of range");
        if (++waypoints > waypointLimit)
            return fail("more than 65536 waypoints");
        PatrolPathPoint point;
        point.position = At(values, 0);
        point.minimumIdle = values.size() > 3 ? values[3] : 0.0f;
        point.maximumIdle = values.size() > 4 ? values[4] : 0.0f;
        point.firstAngle = values.size() > 5 ? values[5] : 0.0f;
        point.secondAngle = values.size() > 6 ? values[6] : 0.0f;
        point.talker = values.size() > 7 && values[7] != 0.0f;
        // A negative idle time or a look angle outside the editor's range is read as written: the
        // patrol only waits less or looks farther, so one odd value never stops every patrol.
        current->waypoints.push_back(point);
    }
    return true;
}

namespace {

// "%f" of the C locale: six decimals and a point, whatever locale the program runs in.
void AppendValue(std::string& text, float value)
{
    char digits[64];
    const std::to_chars_result result =
        std::to_chars(digits, digits + sizeof digits, double(value), std::chars_format::fixed, 6);
    text.append(digits, result.ptr);
}

void AppendPoint(std::string& text, const Vector3& point)
{
    AppendValue(text, point.x);
    text += ',';
    AppendValue(text, point.y);
    text += ',';
    AppendValue(text, point.z);
}

} // namespace

std::string FormatPatrolPathFile(const std::vector<PatrolPathRecord>& records)
{
    std::string text;
    for (const PatrolPathRecord& record : records) {
        AppendPoint(text, record.start);
        if (record.hasLeader) {
            text += ',';
            AppendPoint(text, record.leader);
        }
        text += '\n';
        for (const PatrolPathPoint& point : record.waypoints) {
            AppendPoint(text, point.position);
            for (const float value : {point.minimumIdle, point.maximumIdle, point.firstAngle, point.secondAngle}) {
                text += ',';
                AppendValue(text, value);
            }
            text += point.talker ? ",1\n" : ",0\n";
        }
        text += "*\n";
    }
    return text;
}

bool WritePatrolPathFile(const char* path, const std::vector<PatrolPathRecord>& records, std::string& error)
{
    const std::string text = FormatPatrolPathFile(records);
    // Written beside the old file and renamed over it, so a failed write leaves the old paths whole.
    const std::string temporary = std::string(path) + ".tmp";
    const auto fail = [&](const char* step) {
        error = std::string(step) + " " + temporary + ": " + std::strerror(errno);
        platform::os::RemoveFile(temporary.c_str());
        return false;
    };
    std::FILE* file = platform::os::OpenFile(temporary.c_str(), "wb");
    if (!file) {
        error = "Can't open " + temporary + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
    const int writeErrno = errno;
    if (std::fclose(file) != 0 || !written) {
        if (!written)
            errno = writeErrno;
        return fail("Can't write");
    }
    if (platform::os::RenameFile(temporary.c_str(), path) != 0) {
        error = std::string("Can't rename ") + temporary + " to " + path + ": " + std::strerror(errno);
        platform::os::RemoveFile(temporary.c_str());
        return false;
    }
    return true;
}
