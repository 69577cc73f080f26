#pragma once

#include <string>
#include <string_view>

#include "campaign/model/CampaignRandom.h"

class CampaignPlan;
class SaveStream;

// The campaign clock and the squad's journey over the planning map: minutes since the campaign
// began (above 0 while it runs), the squad's map position, the weather, whether the squad stands
// at or has left its origin, and the terrain types that name the ground under it.
class CampaignTravel {
public:
    static constexpr int TerrainTypeCount = 256;
    static constexpr int TerrainNameSize = 15;

    explicit CampaignTravel(CampaignRandom random);
    void SetRandom(CampaignRandom source) { random = std::move(source); }

    // --- terrain types ---
    // "Maps/BattleMaps/TerrainTypes.txt"; q3DError when it is missing or malformed.
    void LoadTerrainTypes();
    // Pairs of lines: a number 0 to 255, then its name; q3DError on a number without name or out
    // of range.
    void ParseTerrainTypes(std::string_view text);
    // The name of a terrain type, or null when it has none.
    const char* GetTerrainTypeName(int type) const;

    // --- the clock ---
    bool IsActive() const { return clock > 0.0f; }
    float GetClock() const { return clock; }
    void SetClock(float minutes) { clock = minutes; }
    void AddMinutes(float minutes) { clock += minutes; }
    // Start time + clock: the time of day shown and used everywhere.
    float GetTimeOfDayMinutes(const CampaignPlan& plan) const;
    int GetCampaignHour(const CampaignPlan& plan) const;
    // The time of day of a mission started now: 0 day, 1 night, 2 dawn or dusk, 3 rain by day,
    // 4 rain by night.
    int GetMissionTimeOfDay(const CampaignPlan& plan) const;

    // --- the weather ---
    bool IsRaining() const { return raining; }
    // The weather as the screens show it: a spell whose countdown has run out has turned already.
    // A restart leaves the rain with no time left, so that the first step of campaign time starts
    // a dry spell; until then the planning map shows that dry spell, as the campaign screen will.
    bool IsRainingShown() const { return weatherCountdown <= 0.0f ? !raining : raining; }
    void SetRaining(bool value) { raining = value; }
    float GetWeatherCountdown() const { return weatherCountdown; }
    // Counts the weather down by minutes; at 0 the rain starts or stops for a time the plan
    // draws. True when it changed.
    bool UpdateWeather(float minutes, const CampaignPlan& plan);

    // --- the squad on the map ---
    float GetSquadX() const { return squadX; }
    float GetSquadY() const { return squadY; }
    void SetSquadPosition(float x, float y);
    bool IsAtOrigin() const { return atOrigin; }
    void SetAtOrigin(bool value) { atOrigin = value; }
    bool HasLeftOrigin() const { return leftOrigin; }
    // The squad back at the plan's origin, the clock at 0.0001, rain, the weather due to change.
    // Returns the 360 to 899 minutes drawn at the restart, which the screen's state keeps.
    int Restart(const CampaignPlan& plan);
    // The squad may change its equipment: at the origin, or at a supply point.
    bool CanReequip(const CampaignPlan& plan) const;
    // The terrain under the squad has a name; q3DError (logged) when the map's raster holds one
    // the terrain types do not.
    void CheckTerrain(const CampaignPlan& plan) const;
    // The situation of the random-event table for where the squad is and how it travels.
    int GetSituation(const CampaignPlan& plan, int travelMode) const;
    // Moves the squad minutes of travel toward the first route point, at the speed of the travel
    // mode, the ground, the rain and the pending event. True when the point is reached this step
    // (the squad is not moved: it arrives there).
    bool Move(float minutes, const CampaignPlan& plan, int travelMode, int pendingEventType);
    // An enemy patrol under the squad by the map's enemy density, drawn now.
    bool IsLZHot(const CampaignPlan& plan) const;
    // "Maps/coptermaps/LZhot_%02i.mis" or "LZclear_%02i.mis" counted from 01; one chosen at random.
    // q3DError "Can't find %s" when there is none.
    std::string PickLZMap(bool hot) const;
    // "Maps/battlemaps/<terrain>_%02i.mpb" for the terrain under the squad; q3DError on a terrain
    // type without name. Empty (and logged) when no map of the type exists.
    std::string PickBattleMap(const CampaignPlan& plan) const;

    // The pieces of the saved block, in its order: the clock; the squad's position, which must lie
    // on the plan's map; the weather; the origin flags. Loading checks every value.
    void SaveClock(SaveStream& stream) const;
    void LoadClock(SaveStream& stream);
    void SaveSquadPosition(SaveStream& stream) const;
    void LoadSquadPosition(SaveStream& stream, const CampaignPlan& plan);
    void SaveWeather(SaveStream& stream) const;
    void LoadWeather(SaveStream& stream);
    void SaveOrigin(SaveStream& stream) const;
    void LoadOrigin(SaveStream& stream);

private:
    CampaignRandom random;
    char terrainTypes[TerrainTypeCount][TerrainNameSize] = {};
    float clock = 0.0f;
    float squadX = 0.0f;
    float squadY = 0.0f;
    float weatherCountdown = 0.0f;
    bool raining = false;
    bool atOrigin = false;
    bool leftOrigin = false;
};
