/*
 * Moves the squad across the planning map in campaign time, holding the clock, the weather, the
 * squad's position, its origin flags and the terrain type names. Restart places the squad on the
 * plan's origin; Move then steps it toward the first route point while UpdateWeather counts down
 * to each change between rain and sun. The clock added to the plan's mission start gives the hour
 * that picks the time of day and the random-event situation, and the terrain name under the squad
 * picks the battle map. One CampaignRandom held here drives the LZ and map choices and is passed
 * to the plan for the weather durations. Each saved piece has a save and load pair, and loading
 * rejects an out-of-range clock or position.
 */
#include "campaign/travel/CampaignTravel.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "campaign/events/RandomEvents.h"
#include "campaign/files/ConfigText.h"
#include "campaign/files/FixedText.h"
#include "campaign/files/SavedFlag.h"
#include "campaign/map/PlanningMap.h"
#include "campaign/model/CampaignScreenState.h"
#include "campaign/route/CampaignPlan.h"
#include "engine/core/EngineLog.h"
#include "engine/core/FormatText.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "engine/serial/SaveStream.h"

namespace {

constexpr const char* terrainTypesPath = "Maps/BattleMaps/TerrainTypes.txt";

} // namespace

CampaignTravel::CampaignTravel(CampaignRandom source) : random(std::move(source)) {}

// --- terrain types ---

void CampaignTravel::LoadTerrainTypes()
{
    std::string text;
    if (!ConfigText::Load(terrainTypesPath, text))
        throw q3DError("Can't find %s", terrainTypesPath);
    ParseTerrainTypes(text);
}

void CampaignTravel::ParseTerrainTypes(std::string_view text)
{
    // Names go into a local table that replaces terrainTypes only once the whole text parsed, so a
    // throw partway leaves the previous table; numbers the file never names stay empty.
    char names[TerrainTypeCount][TerrainNameSize] = {};
    ConfigText lines{std::string(text)};
    std::string line;
    // Each entry is a number line followed by a name line; an empty line or the end of the text
    // ends the list.
    while (lines.Next(line) && !line.empty()) {
        long number = 0;
        if (!ParseInt(line, number))
            throw q3DError("Bad terrain type number %.40s in TerrainTypes.txt", line.c_str());
        // The raster holds one byte per pixel: a number it cannot hold names nothing.
        if (number < 0 || number >= TerrainTypeCount)
            throw q3DError("Terrain type %ld in TerrainTypes.txt is outside 0 to 255", number);
        if (!lines.Next(line, 13) || line.empty())
            throw q3DError("Read the index in TerrainTypes.txt but couldn't read the terrain type name.");
        // A repeated number overwrites the earlier name.
        CopyToField(names[number], line);
    }
    std::memcpy(terrainTypes, names, sizeof names);
}

const char* CampaignTravel::GetTerrainTypeName(int type) const
{
    // Null marks an unknown terrain: out of range or never named in the file.
    if (type < 0 || type >= TerrainTypeCount || !terrainTypes[type][0])
        return nullptr;
    return terrainTypes[type];
}

// --- the clock ---

float CampaignTravel::GetTimeOfDayMinutes(const CampaignPlan& plan) const
{
    // The clock counts minutes since the mission start: a start of 360 and a clock of 90 give 450.
    return plan.GetMissionStartTime() + clock;
}

int CampaignTravel::GetCampaignHour(const CampaignPlan& plan) const
{
    return ::GetCampaignHour(GetTimeOfDayMinutes(plan));
}

int CampaignTravel::GetMissionTimeOfDay(const CampaignPlan& plan) const
{
    // Rain gives 4 before 7 or from 19 on and 3 otherwise; dry weather gives 1 before 7 and from
    // 20, 2 at 7 to 8 and 18 to 19, 0 from 9 to 17.
    const int h = GetCampaignHour(plan);
    if (raining)
        return h < 7 || h >= 19 ? 4 : 3;
    if (h < 7)
        return 1;
    if (h <= 8)
        return 2;
    if (h <= 17)
        return 0;
    if (h <= 19)
        return 2;
    return 1;
}

// --- the weather ---

bool CampaignTravel::UpdateWeather(float minutes, const CampaignPlan& plan)
{
    weatherCountdown -= minutes;
    if (!(weatherCountdown <= 0.0f))
        return false;
    // The new countdown is drawn for the new state, a rain duration when rain has just begun.
    raining = !raining;
    weatherCountdown = float(raining ? plan.GetRandomRainTime(random) : plan.GetRandomSunTime(random));
    return true;
}

// --- the squad on the map ---

void CampaignTravel::SetSquadPosition(float x, float y)
{
    squadX = x;
    squadY = y;
}

int CampaignTravel::Restart(const CampaignPlan& plan)
{
    const MapPoint2 origin = plan.GetOriginPosition();
    SetSquadPosition(origin.x, origin.y);
    // The clock starts just above zero because LoadClock rejects a clock that is not positive, so
    // a game saved right after a restart still loads.
    clock = 0.0001f;
    // The returned value runs from 360 to 899.
    const int minutes = 360 + int(random() % 540);
    // A zero countdown with rain set makes the first UpdateWeather call turn the weather dry and
    // draw a sun duration.
    weatherCountdown = 0.0f;
    raining = true;
    atOrigin = false;
    leftOrigin = false;
    return minutes;
}

bool CampaignTravel::CanReequip(const CampaignPlan& plan) const
{
    if (atOrigin)
        return true;
    const MapPoint2 origin = plan.GetOriginPosition();
    // Before the squad first moves, standing exactly on the origin allows re-equipping; any
    // resupply point, used or not, allows it at any time.
    if (!leftOrigin && squadX == origin.x && squadY == origin.y)
        return true;
    return plan.HasEventAt(int(squadX), int(squadY), MapPoint::ResupplyPoint) ||
           plan.HasEventAt(int(squadX), int(squadY), MapPoint::UsedResupplyPoint);
}

void CampaignTravel::CheckTerrain(const CampaignPlan& plan) const
{
    const int type = plan.GetMap().GetTerrainType(int(squadX), int(squadY));
    // An unloaded map's terrain is not checked.
    if (plan.GetMap().IsLoaded() && !GetTerrainTypeName(type)) {
        LogToEngine("Unknown terrain type %i in TerrainType.raw\n", type);
        throw q3DError("Unknown terrain type in TerrainType.raw");
    }
}

int CampaignTravel::GetSituation(const CampaignPlan& plan, int travelMode) const
{
    const char* terrain = GetTerrainTypeName(plan.GetMap().GetTerrainType(int(squadX), int(squadY)));
    // A road decides the situation before the hour or travel mode is looked at.
    if (terrain && std::strcmp(terrain, "Road") == 0)
        return RandomEvents::OnRoad;
    const int h = GetCampaignHour(plan);
    // Hour 19 counts as day here, although GetMissionTimeOfDay treats 19 as dusk.
    const bool day = h >= 7 && h <= 19;
    const bool travelling = travelMode != CampaignModes::Resting && travelMode != CampaignModes::Sleeping &&
                            travelMode != CampaignModes::Stopped;
    if (travelling)
        return day ? RandomEvents::TravellingByDay : RandomEvents::TravellingByNight;
    return day ? RandomEvents::StoppedByDay : RandomEvents::StoppedByNight;
}

bool CampaignTravel::Move(float minutes, const CampaignPlan& plan, int travelMode, int pendingEventType)
{
    const std::vector<MapPoint>& route = plan.GetRoute();
    // Fast gives 1.5, Normal 1 and every other mode 0.75; rain replaces the factor with half the
    // map's minimum speed, ignoring mode and pending event.
    float factor = travelMode == CampaignModes::Fast ? 1.5f : (travelMode == CampaignModes::Normal ? 1.0f : 0.75f);
    if (raining)
        factor = plan.GetMap().GetMinSpeed() * 0.5f;
    else if (pendingEventType == 1)
        factor *= 0.8f;
    else if (pendingEventType == 2 || pendingEventType == 4)
        factor *= 1.5f;
    // The distance the squad may cover this tick, in map pixels.
    const float budget = plan.GetMap().GetSpeedAt(squadX, squadY, minutes, factor) * 0.1f;
    // Move needs a non-empty route.
    const float dx = float(route.front().x) - squadX, dy = float(route.front().y) - squadY;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // When the point is within reach the squad is not moved, and true leaves placing it on the
    // point to the caller.
    if (budget >= distance)
        return true;
    // The step runs along the unit vector: squad (0, 0), point (30, 40), distance 50 and budget 10
    // end at (6, 8).
    squadX += dx / distance * budget;
    squadY += dy / distance * budget;
    atOrigin = false;
    // Once the squad has moved, CanReequip's origin check no longer applies.
    leftOrigin = true;
    return false;
}

bool CampaignTravel::IsLZHot(const CampaignPlan& plan) const
{
    // The LZ is hot with a probability equal to the enemy density under the squad.
    return UniformRandom(random) < plan.GetMap().GetEnemyDensity(int(squadX), int(squadY));
}

std::string CampaignTravel::PickLZMap(bool hot) const
{
    const char* pattern = hot ? "Maps/coptermaps/LZhot_%02i.mis" : "Maps/coptermaps/LZclear_%02i.mis";
    char path[128];
    int count = 0;
    // Maps are counted from 01 until the first number that cannot be opened, at most 99, and one
    // is then chosen uniformly; files past a gap are never picked.
    while (count < 99 && PackFileCanOpen(FormatText(path, pattern, count + 1)))
        ++count;
    if (count == 0)
        throw q3DError("Can't find %s", FormatText(path, pattern, 1));
    return FormatText(path, pattern, int(random() % std::uint32_t(count)) + 1);
}

std::string CampaignTravel::PickBattleMap(const CampaignPlan& plan) const
{
    const int type = plan.GetMap().GetTerrainType(int(squadX), int(squadY));
    const char* name = GetTerrainTypeName(type);
    if (!name) {
        LogToEngine("Unknown terrain type %i in TerrainType.raw\n", type);
        throw q3DError("Unknown terrain type in TerrainType.raw");
    }
    char path[128];
    int count = 0;
    while (count < 99 && PackFileCanOpen(FormatText(path, "Maps/battlemaps/%s_%02i.mpb", name, count + 1)))
        ++count;
    if (count == 0) {
        LogToEngine("Can't count any maps of type %s.\nTrying default.\n", name);
        // An empty path means no battle map exists for this terrain.
        return {};
    }
    return FormatText(path, "Maps/battlemaps/%s_%02i.mpb", name, int(random() % std::uint32_t(count)) + 1);
}


// --- saved pieces ---

void CampaignTravel::SaveClock(SaveStream& stream) const
{
    stream.WriteFloat(clock);
}

void CampaignTravel::LoadClock(SaveStream& stream)
{
    clock = stream.ReadFloat("campaign clock");
    // Zero, negative, NaN and anything above 1e8 minutes are refused.
    if (!(clock > 0.0f) || clock > 1.0e8f)
        throw q3DError("Saved game: the campaign clock %g is out of range", double(clock));
}

void CampaignTravel::SaveSquadPosition(SaveStream& stream) const
{
    stream.WriteFloat(squadX);
    stream.WriteFloat(squadY);
}

void CampaignTravel::LoadSquadPosition(SaveStream& stream, const CampaignPlan& plan)
{
    // Without a loaded map the position is checked against a 65536 by 65536 area.
    const int width = plan.GetMap().IsLoaded() ? plan.GetMap().GetWidth() : 65536;
    const int height = plan.GetMap().IsLoaded() ? plan.GetMap().GetHeight() : 65536;
    squadX = stream.ReadFloat("squad x");
    squadY = stream.ReadFloat("squad y");
    if (squadX < 0.0f || squadY < 0.0f || squadX > float(width) || squadY > float(height))
        throw q3DError("Saved game: the squad at (%g, %g) is off the %i x %i planning map", double(squadX),
                       double(squadY), width, height);
}

void CampaignTravel::SaveWeather(SaveStream& stream) const
{
    stream.WriteFloat(weatherCountdown);
    stream.WriteBool(raining);
}

void CampaignTravel::LoadWeather(SaveStream& stream)
{
    weatherCountdown = stream.ReadFloat("weather countdown");
    raining = ReadByteFlag(stream, "raining flag");
}

void CampaignTravel::SaveOrigin(SaveStream& stream) const
{
    stream.WriteBool(atOrigin);
    stream.WriteBool(leftOrigin);
}

void CampaignTravel::LoadOrigin(SaveStream& stream)
{
    atOrigin = ReadByteFlag(stream, "at-origin flag");
    leftOrigin = ReadByteFlag(stream, "left-origin flag");
}
