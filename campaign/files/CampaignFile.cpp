/*
 * Parses a campaign's text definition into a CampaignFile and moves map points to and from a save
 * stream. ParseCampaignFile reads its fields in fixed order, one per line, through ReadInt,
 * ReadFloat and ReadText, which throw q3DError with the field's own message on a missing, blank,
 * malformed or out-of-range line. Default waypoints follow as "x y" lines, then waypoint events up
 * to the end or a blank line, each split into blank-separated words by NextWord and built into a
 * MapPoint by ParseEvent. MapPoint::Save and Load write and read the fixed-size saved form of a
 * point.
 */
#include "campaign/files/CampaignFile.h"

#include <cstdio>
#include <cstring>

#include "campaign/files/ConfigText.h"
#include "campaign/files/FixedText.h"
#include "engine/core/q3DError.h"

namespace {

// Map coordinates beyond this are refused: no planning map is that large, and route sums stay
// finite.
constexpr int MaxCoordinate = 65535;
constexpr int MaxWaypoints = 4096;
// Ten 365-day years counted in minutes.
constexpr int MaxMinutes = 10 * 365 * 24 * 60;

// The default bounds span the int range except its lowest value, so the cast below never
// overflows. An out-of-range value names itself, e.g. "... (70000 is outside 0 to 1000)".
int ReadInt(ConfigText& lines, const char* message, long low = -2147483647L, long high = 2147483647L)
{
    std::string line;
    long value = 0;
    if (!lines.Next(line) || line.empty() || !ParseInt(line, value))
        throw q3DError("%s", message);
    if (value < low || value > high)
        throw q3DError("%s (%ld is outside %ld to %ld)", message, value, low, high);
    return int(value);
}

float ReadFloat(ConfigText& lines, const char* message)
{
    std::string line;
    double value = 0.0;
    if (!lines.Next(line) || line.empty() || !ParseFloat(line, value))
        throw q3DError("%s", message);
    return float(value);
}

std::string ReadText(ConfigText& lines, const char* message, std::size_t maxLength)
{
    std::string line;
    // A blank line counts as missing, so a required text can never come back empty.
    if (!lines.Next(line, maxLength) || line.empty())
        throw q3DError("%s", message);
    return line;
}

// The next blank-separated word of a waypoint line; false when none is left.
bool NextWord(std::string_view& rest, std::string_view& word)
{
    // Runs of spaces between words are skipped; only the space character separates words.
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    if (rest.empty())
        return false;
    const std::size_t end = rest.find(' ');
    word = rest.substr(0, end);
    // The word ends at the next space; with no space left it is the last word and rest becomes
    // empty.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    return true;
}

int WordInt(std::string_view word, int low, int high)
{
    long value = 0;
    // The bad word is printed through %.*s because a string_view has no terminating null, and it
    // is cut to 40 characters.
    if (!ParseInt(word, value) || value < low || value > high)
        throw q3DError("Bad waypoint event coordinate %.*s", int(word.size() > 40 ? 40 : word.size()), word.data());
    return int(value);
}

MapPoint ParseEvent(std::string_view line)
{
    std::string_view rest = line, word;
    MapPoint point;
    if (!NextWord(rest, word))
        throw q3DError("Unknown waypoint event type");
    long type = -1;
    // A campaign file may give only LZ, Objective or ResupplyPoint (1 to 3); the other kinds are
    // refused here, though Load accepts 0 to 5.
    if (!ParseInt(word, type) || type < MapPoint::LZ || type > MapPoint::ResupplyPoint)
        throw q3DError("Unknown waypoint event type");
    point.type = std::int32_t(type);
    if (!NextWord(rest, word))
        throw q3DError("Bad waypoint event: no x");
    point.x = WordInt(word, 0, MaxCoordinate);
    if (!NextWord(rest, word))
        throw q3DError("Bad waypoint event: no y");
    point.y = WordInt(word, 0, MaxCoordinate);
    // Each named field is one word; only fields read with noneIsEmpty turn an exact "None" into an
    // empty text.
    auto field = [&](char (&out)[MapPoint::TextSize], bool noneIsEmpty) {
        if (!NextWord(rest, word))
            throw q3DError("Bad waypoint event: a name is missing");
        if (noneIsEmpty && word == "None")
            word = {};
        CopyToField(out, word);
    };
    // An LZ carries only a name; the other kinds carry a mission, an image, and then image2 and
    // sound, the last two optional through "None".
    if (point.type == MapPoint::LZ) {
        field(point.name, false);
    } else {
        field(point.mission, false);
        field(point.image, false);
        field(point.image2, true);
        field(point.sound, true);
    }
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    // The words left after the fields make the label, each space turned into a newline: "Take the
    // bridge" becomes "Take\nthe\n\nbridge".
    std::string text(rest);
    for (char& c : text)
        if (c == ' ')
            c = '\n';
    CopyToField(point.text, text);
    return point;
}

} // namespace

void MapPoint::Save(SaveStream& stream) const
{
    stream.WriteInt32(x);
    stream.WriteInt32(y);
    for (const char* field : {name, mission, image, image2, sound})
        stream.WriteText(field, TextSize);
    stream.WriteText(text, TextSize);
    stream.WriteInt32(type);
}

void MapPoint::Load(SaveStream& stream)
{
    MapPoint point;
    point.x = stream.ReadInRange(0, MaxCoordinate, "map point x");
    point.y = stream.ReadInRange(0, MaxCoordinate, "map point y");
    stream.ReadText(point.name, TextSize);
    stream.ReadText(point.mission, TextSize);
    stream.ReadText(point.image, TextSize);
    stream.ReadText(point.image2, TextSize);
    stream.ReadText(point.sound, TextSize);
    // The label is read through a 255-byte buffer and then copied into the larger text field.
    char label[TextSize];
    stream.ReadText(label, TextSize);
    CopyToField(point.text, label);
    point.type = stream.ReadInRange(RoutePoint, UsedResupplyPoint, "map point type");
    *this = point;
}

CampaignFile ParseCampaignFile(std::string_view text, const std::function<void(const char*)>& warn)
{
    ConfigText lines{std::string(text)};
    CampaignFile file;
    std::string line;
    // Only the first character of the version line is checked.
    if (!lines.Next(line) || line.empty() || line[0] != '1')
        throw q3DError("Invalid campaign data file version");
    file.nextCampaign = ReadText(lines, "Can't read next campaign name", CampaignFile::NameSize - 1);
    if (file.nextCampaign == "None")
        file.nextCampaign.clear();
    file.mapPath = ReadText(lines, "Can't read path to map", 255);
    const float minSpeed = ReadFloat(lines, "Can't read minimum move speed");
    const float maxSpeed = ReadFloat(lines, "Can't read maximum move speed");
    // A speed of 0 would make every leg endless and every travel step a division by zero.
    if (!(minSpeed > 0.0f) || !(maxSpeed > 0.0f))
        throw q3DError("Move speeds must be above 0");
    // The file's speeds are stored divided by 720, so 1440 becomes 2.
    file.minSpeed = minSpeed / 720.0f;
    file.maxSpeed = maxSpeed / 720.0f;
    // A maximum below its minimum is raised to it, with a warning.
    auto readRange = [&](int& minimum, int& maximum, const char* what) {
        char message[96];
        std::snprintf(message, sizeof message, "Can't read minimum %s time", what);
        minimum = ReadInt(lines, message, 0, MaxMinutes);
        std::snprintf(message, sizeof message, "Can't read maximum %s time", what);
        maximum = ReadInt(lines, message, 0, MaxMinutes);
        if (maximum < minimum) {
            std::snprintf(message, sizeof message, "Warning: maximum %s time must be >= minimum %s time.", what, what);
            if (warn)
                warn(message);
            maximum = minimum;
        }
    };
    readRange(file.minRainTime, file.maxRainTime, "rain");
    readRange(file.minSunTime, file.maxSunTime, "sun");
    file.missionStartTime = float(ReadInt(lines, "Can't read mission start time", 0, MaxMinutes));
    file.allottedTime = float(ReadInt(lines, "Can't read mission allotted time", 0, MaxMinutes));
    // The three medal scores take any int, with no range check.
    for (int& score : file.medalScores)
        score = ReadInt(lines, "Can't read campaign medal score.");
    file.flareCalls = ReadInt(lines, "Can't read number of times to call flare call.", 0, 1000);
    file.briefing = ReadText(lines, "Can't read mission briefing", CampaignFile::MaxText);
    file.intelligence = ReadText(lines, "Can't read enemy intelligence.", CampaignFile::MaxText);
    file.requiredWaypoints = ReadInt(lines, "Can't read required waypoints", 0, MaxWaypoints);
    file.defaultOrigin = ReadInt(lines, "Can't read default origin");
    // A negative default origin is raised to 0; no upper bound is checked here.
    if (file.defaultOrigin < 0)
        file.defaultOrigin = 0;
    const int defaults = ReadInt(lines, "Can't read numberOfDefaultWaypoints", 0, MaxWaypoints);
    for (int i = 0; i < defaults; ++i) {
        if (!lines.Next(line) || line.empty())
            throw q3DError("Can't read default waypoints");
        std::string_view rest = line, word;
        long x = 0, y = 0;
        // Each default waypoint line must start with two coordinates within 0..MaxCoordinate; any
        // further words are ignored.
        if (!NextWord(rest, word) || !ParseInt(word, x) || !NextWord(rest, word) || !ParseInt(word, y) || x < 0 ||
            y < 0 || x > MaxCoordinate || y > MaxCoordinate)
            throw q3DError("Can't read default waypoints");
        file.defaultWaypoints.emplace_back(int(x), int(y));
    }
    // Waypoint events run to the end of the text or to the first blank line, at most MaxWaypoints
    // of them.
    while (lines.Next(line) && !line.empty()) {
        if (file.events.size() >= std::size_t(MaxWaypoints))
            throw q3DError("More than %d waypoint events", MaxWaypoints);
        file.events.push_back(ParseEvent(line));
    }
    return file;
}
