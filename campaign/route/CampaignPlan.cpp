/*
 * Holds one campaign's plan: its parsed campaign file, the planning map, the map events and the
 * route of waypoints the player lays out. SetCampaign and AdvanceToNextCampaign pick the campaign
 * folder, LoadCampaign turns it into a path, and LoadFile parses the file, loads the map and
 * applies the result, recording progress when a campaign is running. The route is edited through
 * AddWaypoint and RemoveWaypoint, then checked by CheckRoute and timed with the map's travel
 * times. SaveBlock and LoadBlock write and read the same fields in the same order; LoadBlock
 * reloads the campaign file and then puts the saved route over its defaults.
 */
#include "campaign/route/CampaignPlan.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "campaign/files/ConfigText.h"
#include "campaign/files/FixedText.h"
#include "engine/core/EngineLog.h"
#include "engine/core/FormatText.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "platform/os/File.h"

namespace {

constexpr const char* defaultCampaign = "Campaign1";
constexpr const char* progressPath = "Saves/Progress.dat";
// Caps both appended waypoints and the route count and origin index read from a save.
constexpr int MaxRoutePoints = 4096;

constexpr int CampaignCount = 8;

// A folder name taken from a file or a save: relative, one name, no "..".
bool IsSafeFolderName(const char* name)
{
    // Refuses an empty name, "..", both slash kinds and ':', so the name stays a single folder
    // under Maps.
    return name[0] && !std::strstr(name, "..") && !std::strchr(name, '/') && !std::strchr(name, '\\') &&
           !std::strchr(name, ':');
}

} // namespace

CampaignPlan::CampaignPlan() : briefing("Error, no mission briefing loaded."), intelligence("Error, no enemy intelligence loaded.")
{
}

void CampaignPlan::Release()
{
    *this = CampaignPlan{};
}

void CampaignPlan::SetCampaign(const char* name, bool campaignRunning, const CampaignRandom& random)
{
    // A null or empty name means the default campaign; the follow-up name is cleared so one from
    // an earlier file cannot carry over.
    CopyToField(campaignName, name && *name ? name : defaultCampaign);
    nextCampaignName[0] = '\0';
    LoadCampaign(campaignRunning, random);
}

void CampaignPlan::LoadCampaign(bool campaignRunning, const CampaignRandom& random)
{
    char path[256];
    if (!IsSafeFolderName(campaignName))
        CopyToField(campaignName, defaultCampaign);
    FormatText(path, "Maps/%s/campaign.txt", campaignName);
    // A missing file falls back to the default campaign's file, while campaignName keeps the
    // requested name.
    if (!PackFileCanOpen(path))
        FormatText(path, "Maps/%s/campaign.txt", defaultCampaign);
    map.Release();
    LoadCampaignFile(path, true, true, campaignRunning, random);
}

bool CampaignPlan::AdvanceToNextCampaign(bool campaignRunning, const CampaignRandom& random)
{
    // Without a follow-up campaign the current one is loaded again and false is returned.
    if (!nextCampaignName[0]) {
        LoadCampaign(campaignRunning, random);
        return false;
    }
    CopyToField(campaignName, nextCampaignName);
    nextCampaignName[0] = '\0';
    LoadCampaign(campaignRunning, random);
    return true;
}

void CampaignPlan::LoadCampaignFile(const char* path, bool applyDefaults, bool loadMap, bool campaignRunning,
                                    const CampaignRandom& random)
{
    // Passes the map's current overlay, so a reload keeps it.
    LoadFile(path, applyDefaults, loadMap, map.GetOverlay(), campaignRunning, random);
}

void CampaignPlan::LoadFile(const char* path, bool applyDefaults, bool loadMap, int overlay, bool campaignRunning,
                            const CampaignRandom& random)
{
    std::string text;
    if (!ConfigText::Load(path, text))
        throw q3DError("Can't open %s", path);
    CampaignFile parsed = ParseCampaignFile(text, [](const char* warning) { LogToEngine("%s\n", warning); });
    if (!parsed.nextCampaign.empty() && !IsSafeFolderName(parsed.nextCampaign.c_str()))
        throw q3DError("Bad next campaign name %.63s", parsed.nextCampaign.c_str());
    // A map path must be relative and free of "..", like the folder names.
    if (parsed.mapPath.find("..") != std::string::npos || parsed.mapPath[0] == '/' || parsed.mapPath[0] == '\\')
        throw q3DError("Bad path to map %.255s", parsed.mapPath.c_str());
    // The map loads into a local first, so a throw leaves the old map in place.
    if (loadMap) {
        PlanningMap loadedMap;
        loadedMap.Load(parsed.mapPath.c_str(), overlay, random);
        map = std::move(loadedMap);
    }
    ApplyCampaignFile(std::move(parsed), applyDefaults);
    // Progress is written only while a campaign is running, so viewing a campaign records nothing.
    if (campaignRunning)
        RecordProgress(campaignName);
}

void CampaignPlan::ApplyCampaignFile(CampaignFile parsed, bool applyDefaults)
{
    CopyToField(nextCampaignName, parsed.nextCampaign);
    briefing = parsed.briefing;
    intelligence = parsed.intelligence;
    events = parsed.events;
    // Without applyDefaults the player's route and origin stay as they are; only the file's texts,
    // events and speeds change.
    if (applyDefaults) {
        originIndex = parsed.defaultOrigin;
        route.clear();
        for (const auto& [x, y] : parsed.defaultWaypoints) {
            MapPoint point;
            point.x = x;
            point.y = y;
            route.push_back(point);
        }
    }
    map.SetSpeeds(parsed.minSpeed, parsed.maxSpeed);
    // The parsed file is kept for the rain and sun times, the mission start time and the waypoint
    // count CheckRoute needs.
    file = std::move(parsed);
    loaded = true;
}

int CampaignPlan::CampaignNumber(const char* name)
{
    // Only "Campaign" in any case followed by one digit from 1 to 8 counts: "campaign3" gives 3,
    // while "Campaign9" and "Campaign10" give 0.
    if (!name || std::strlen(name) != 9 || strncasecmp(name, "Campaign", 8) != 0)
        return 0;
    const int number = name[8] - '0';
    return number >= 1 && number <= CampaignCount ? number : 0;
}

int CampaignPlan::ReadProgress()
{
    std::FILE* progress = platform::os::OpenFile(progressPath, "rt");
    if (!progress)
        return 1;
    char line[32] = {};
    const bool read = std::fgets(line, sizeof line, progress) != nullptr;
    std::fclose(progress);
    char* end = nullptr;
    const long value = read ? std::strtol(line, &end, 10) : 0;
    // Trailing blanks and the line end are skipped, so "3\n" reads as 3, while "3x" falls through
    // to the default of 1.
    while (end && (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n'))
        ++end;
    if (!read || end == line || *end || value < 1 || value > CampaignCount) {
        LogToEngine("%s holds no campaign number from 1 to %d: progress starts at 1\n", progressPath, CampaignCount);
        return 1;
    }
    return int(value);
}

void CampaignPlan::RecordProgress(const char* name)
{
    const int number = CampaignNumber(name);
    // Progress only rises: with 4 stored, reaching Campaign2 writes nothing.
    if (number == 0 || number <= ReadProgress())
        return;
    std::FILE* progress = platform::os::OpenFile(progressPath, "wt");
    if (!progress) {
        LogToEngine("Can't write %s\n", progressPath);
        return;
    }
    std::fprintf(progress, "%d", number);
    std::fclose(progress);
}

int CampaignPlan::GetRandomRainTime(const CampaignRandom& random) const
{
    const int range = file.maxRainTime - file.minRainTime;
    // The upper bound is never drawn: min 10 and max 15 give 10 to 14. When max is not above min,
    // the result is min.
    return file.minRainTime + (range > 0 ? int(random() % std::uint32_t(range)) : 0);
}

int CampaignPlan::GetRandomSunTime(const CampaignRandom& random) const
{
    const int range = file.maxSunTime - file.minSunTime;
    return file.minSunTime + (range > 0 ? int(random() % std::uint32_t(range)) : 0);
}

int CampaignPlan::AddWaypoint(int x, int y, bool insert, float squadX, float squadY)
{
    MapPoint point;
    point.x = x;
    point.y = y;
    if (insert) {
        float ax = squadX, ay = squadY;
        // Walks the legs from the squad's position through each waypoint; the point goes in front
        // of the end of the first leg it lies within InsertDistance of. When it is near no leg, it
        // is appended.
        for (std::size_t i = 0; i < route.size(); ++i) {
            const float bx = float(route[i].x), by = float(route[i].y);
            if (IsNearSegment(float(x), float(y), ax, ay, bx, by, InsertDistance)) {
                route.insert(route.begin() + std::ptrdiff_t(i), point);
                return int(i);
            }
            ax = bx;
            ay = by;
        }
    }
    // An append at the cap is refused with -1.
    if (route.size() >= std::size_t(MaxRoutePoints))
        return -1;
    route.push_back(point);
    return int(route.size()) - 1;
}

void CampaignPlan::RemoveWaypoint(int index)
{
    if (index >= 0 && std::size_t(index) < route.size())
        route.erase(route.begin() + index);
}

namespace {

int FindPointAt(const std::vector<MapPoint>& points, int x, int y, bool exact, const CampaignPlan::ToScreen& toScreen)
{
    // A point is hit when the given position lies in the half-open square reaching PickRadius from
    // its screen position on each side; without toScreen, map coordinates stand in for screen
    // ones.
    constexpr float radius = float(CampaignPlan::PickRadius);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const MapPoint& p = points[i];
        // Exact mode compares map coordinates and ignores the radius.
        if (exact) {
            if (p.x == x && p.y == y)
                return int(i);
            continue;
        }
        const MapPoint2 at = toScreen ? toScreen(float(p.x), float(p.y)) : MapPoint2{float(p.x), float(p.y)};
        if (float(x) >= at.x - radius && float(x) < at.x + radius && float(y) >= at.y - radius && float(y) < at.y + radius)
            return int(i);
    }
    return -1;
}

} // namespace

int CampaignPlan::FindEventAt(int x, int y, bool exact, const ToScreen& toScreen) const
{
    return FindPointAt(events, x, y, exact, toScreen);
}

int CampaignPlan::FindWaypointAt(int x, int y, bool exact, const ToScreen& toScreen) const
{
    return FindPointAt(route, x, y, exact, toScreen);
}

bool CampaignPlan::HasEventAt(int x, int y, int type) const
{
    for (const MapPoint& event : events)
        if (event.type == type && event.x == x && event.y == y)
            return true;
    return false;
}

bool CampaignPlan::IsAtLZ(int x, int y) const
{
    return HasEventAt(x, y, MapPoint::LZ);
}

MapPoint2 CampaignPlan::GetOriginPosition() const
{
    // originIndex counts LZ events, not events: with events Objective, LZ, LZ and originIndex 1,
    // the third event is the origin.
    int ordinal = 0;
    for (const MapPoint& event : events)
        if (event.type == MapPoint::LZ && ordinal++ == originIndex)
            return {float(event.x), float(event.y)};
    // When no such LZ exists, a value-initialized point is returned after the log line.
    LogToEngine("Error: Can't find LZ with index %i for squad origin.\n", originIndex);
    return {};
}

int CampaignPlan::GetLZOrdinal(int eventIndex) const
{
    // The reverse of GetOriginPosition: in the list above, event index 2 gives 1, and a non-LZ
    // event gives -1.
    if (eventIndex < 0 || std::size_t(eventIndex) >= events.size() || events[std::size_t(eventIndex)].type != MapPoint::LZ)
        return -1;
    int ordinal = 0;
    for (int i = 0; i < eventIndex; ++i)
        if (events[std::size_t(i)].type == MapPoint::LZ)
            ++ordinal;
    return ordinal;
}

bool CampaignPlan::AreObjectivesCovered() const
{
    // A waypoint must sit exactly on each objective.
    for (const MapPoint& event : events)
        if (event.type == MapPoint::Objective && FindWaypointAt(event.x, event.y, true) < 0)
            return false;
    return true;
}

bool CampaignPlan::HasObjectivesLeft() const
{
    for (const MapPoint& event : events)
        if (event.type == MapPoint::Objective)
            return true;
    return false;
}

bool CampaignPlan::CheckRoute(std::string* message) const
{
    char text[128];
    auto refuse = [&](const char* why) {
        if (message)
            *message = why;
        return false;
    };
    // The order of the checks decides which message is shown when several fail.
    if (!AreObjectivesCovered())
        return refuse("Not all objectives have waypoints on them.");
    // The route must end on an LZ event's exact coordinates.
    if (route.empty() || !IsAtLZ(route.back().x, route.back().y))
        return refuse("Final waypoint must be an LZ.");
    if (int(route.size()) < file.requiredWaypoints)
        return refuse(FormatText(text, "You must have at least %d waypoints placed.", file.requiredWaypoints));
    if (message)
        message->clear();
    return true;
}

float CampaignPlan::GetRouteTimeTo(int x, int y, float squadX, float squadY) const
{
    float minutes = 0.0f;
    // The squad's position is truncated to whole map coordinates.
    int fromX = int(squadX), fromY = int(squadY);
    for (const MapPoint& point : route) {
        minutes += map.GetTravelTime(fromX, fromY, point.x, point.y);
        // Stops at the first waypoint on the target; otherwise one more leg from the last waypoint
        // to the target is added.
        if (point.x == x && point.y == y)
            return minutes;
        fromX = point.x;
        fromY = point.y;
    }
    return minutes + map.GetTravelTime(fromX, fromY, x, y);
}

void CampaignPlan::SaveBlock(SaveStream& stream) const
{
    stream.WriteInt32(BlockVersion);
    // When nothing is loaded, only the version and a false flag are written.
    stream.WriteBool(loaded && map.IsLoaded());
    if (!(loaded && map.IsLoaded()))
        return;
    stream.WriteText(campaignName, NameSize);
    stream.WriteText(nextCampaignName, NameSize);
    stream.WriteInt32(map.GetOverlay());
    stream.WriteFloat(file.missionStartTime);
    stream.WriteInt32(std::int32_t(route.size()));
    for (const MapPoint& point : route)
        point.Save(stream);
    stream.WriteInt32(originIndex);
}

void CampaignPlan::LoadBlock(SaveStream& stream, bool campaignRunning, const CampaignRandom& random)
{
    if (stream.ReadInt32() != BlockVersion)
        throw q3DError("Wrong save version in WaypointSelectionState");
    // The flag is read back as one byte and must be 0 or 1.
    const std::uint8_t present = stream.ReadUInt8();
    if (present > 1)
        throw q3DError("Saved game: the planning-map flag is %u, not 0 or 1", unsigned(present));
    if (!present) {
        Release();
        return;
    }
    // Everything is built in a fresh plan and moved in at the end, so a throw leaves this plan
    // unchanged.
    CampaignPlan plan;
    stream.ReadText(plan.campaignName, NameSize);
    stream.ReadText(plan.nextCampaignName, NameSize);
    if (!IsSafeFolderName(plan.campaignName))
        throw q3DError("Saved game: bad campaign name %s", plan.campaignName);
    if (plan.nextCampaignName[0] && !IsSafeFolderName(plan.nextCampaignName))
        throw q3DError("Saved game: bad next campaign name %s", plan.nextCampaignName);
    const int overlay = stream.ReadInRange(1, 999, "overlay number");
    char path[256];
    FormatText(path, "Maps/%s/campaign.txt", plan.campaignName);
    if (!PackFileCanOpen(path))
        FormatText(path, "Maps/%s/campaign.txt", defaultCampaign);
    // LoadFile sets the follow-up name from the campaign file; the saved one is put back
    // afterwards so it wins.
    char next[NameSize];
    std::memcpy(next, plan.nextCampaignName, NameSize);
    // The overlay number is kept so the reload shows the saved situation.
    plan.LoadFile(path, true, true, overlay, campaignRunning, random);
    std::memcpy(plan.nextCampaignName, next, NameSize);
    // The saved start time replaces the one the campaign file gave.
    const float start = stream.ReadFloat("mission start time");
    plan.file.missionStartTime = start;
    const std::int32_t count = stream.ReadCount(MaxRoutePoints, "route points", MapPoint::SavedBytes);
    // The saved route replaces the default waypoints LoadFile applied.
    plan.route.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        MapPoint point;
        point.Load(stream);
        plan.route.push_back(point);
    }
    plan.originIndex = stream.ReadInRange(0, MaxRoutePoints, "origin LZ index");
    *this = std::move(plan);
}
