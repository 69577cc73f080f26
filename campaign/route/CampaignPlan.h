#pragma once

#include <functional>
#include <string>
#include <vector>

#include "campaign/files/CampaignFile.h"
#include "campaign/map/PlanningMap.h"
#include "campaign/model/CampaignRandom.h"
#include "engine/serial/SaveStream.h"

// The current campaign as the planning screen holds it: its folder name and the next one, the
// values of its campaign file, the planning map, the waypoint events, the route the player draws
// and the squad's origin LZ. The screen draws and edits it; the campaign screen walks the route.
class CampaignPlan {
public:
    static constexpr int NameSize = 64;
    static constexpr float InsertDistance = 150.0f;
    static constexpr int PickRadius = 15;

    CampaignPlan();

    // --- the campaign and its file ---
    // Stores the folder name (empty: "Campaign1"), clears the next name and loads the campaign.
    void SetCampaign(const char* name, bool campaignRunning, const CampaignRandom& random);
    // "Maps/%s/campaign.txt", or "Maps/Campaign1/campaign.txt" when that cannot be opened.
    void LoadCampaign(bool campaignRunning, const CampaignRandom& random);
    // Makes the next campaign current and loads it (true), or reloads the current one (false).
    bool AdvanceToNextCampaign(bool campaignRunning, const CampaignRandom& random);
    // Reads a campaign file; q3DError on a missing or malformed file. With applyDefaults the
    // file's origin and default route replace the current ones; with loadMap the planning map is
    // loaded (keeping the overlay number when one is chosen).
    void LoadCampaignFile(const char* path, bool applyDefaults, bool loadMap, bool campaignRunning,
                          const CampaignRandom& random);
    // The same from a parsed file (tests, tools).
    void ApplyCampaignFile(CampaignFile file, bool applyDefaults);
    // A running campaign "CampaignN" raises "Saves/Progress.dat" to N when N is higher.
    static void RecordProgress(const char* campaignName);
    // The campaign number reached, 1 to 8: the one reader of "Saves/Progress.dat". A missing file
    // is 1; a file that holds no campaign number is logged and counts as 1, so that the next
    // campaign reached writes it anew.
    static int ReadProgress();
    // "Campaign1" .. "Campaign8" in any case: its number, else 0.
    static int CampaignNumber(const char* name);

    const char* GetCampaignName() const { return campaignName; }
    const char* GetNextCampaignName() const { return nextCampaignName; }
    const char* GetMissionBriefing() const { return briefing.c_str(); }
    const char* GetEnemyIntelligence() const { return intelligence.c_str(); }
    const CampaignFile& GetFile() const { return file; }
    bool IsLoaded() const { return loaded; }
    PlanningMap& GetMap() { return map; }
    const PlanningMap& GetMap() const { return map; }
    float GetMissionStartTime() const { return file.missionStartTime; }
    float GetAllottedTime() const { return file.allottedTime; }
    int GetMedalScore(int i) const { return i >= 0 && i < 3 ? file.medalScores[i] : 0; }
    int GetFlareCallCalls() const { return file.flareCalls; }
    int GetRandomRainTime(const CampaignRandom& random) const;
    int GetRandomSunTime(const CampaignRandom& random) const;

    // --- events and route ---
    std::vector<MapPoint>& GetEvents() { return events; }
    const std::vector<MapPoint>& GetEvents() const { return events; }
    std::vector<MapPoint>& GetRoute() { return route; }
    const std::vector<MapPoint>& GetRoute() const { return route; }

    // A new route point; with insert it goes into the first leg (squad to point 0, then point i
    // to i + 1) passing within 150 map pixels, else it is appended. The index it took.
    int AddWaypoint(int x, int y, bool insert, float squadX, float squadY);
    void RemoveWaypoint(int index);
    void ClearRoute() { route.clear(); }
    // With exact, the point at exactly (x, y); otherwise the first within 15 pixels of it
    // (x and y each in [p - 15, p + 15)). Given where the map view shows a map point, (x, y) is a
    // screen position and the 15 pixels are the screen's, at any zoom. -1 when none.
    using ToScreen = std::function<MapPoint2(float mapX, float mapY)>;
    int FindEventAt(int x, int y, bool exact, const ToScreen& toScreen = {}) const;
    int FindWaypointAt(int x, int y, bool exact, const ToScreen& toScreen = {}) const;
    bool IsAtLZ(int x, int y) const;
    bool HasEventAt(int x, int y, int type) const;

    // The origin is the n-th LZ; (0, 0) and a log line when there is none.
    void SetOrigin(int lzOrdinal) { originIndex = lzOrdinal; }
    int GetOrigin() const { return originIndex; }
    MapPoint2 GetOriginPosition() const;
    // The ordinal among the LZs of the event at index, or -1.
    int GetLZOrdinal(int eventIndex) const;

    // The route rules: every objective covered, the last point on an LZ, enough points. False
    // with the message of the first rule broken.
    bool CheckRoute(std::string* message = nullptr) const;
    // Whether every objective (type 2) has a route point on it.
    bool AreObjectivesCovered() const;
    bool HasObjectivesLeft() const;

    // Minutes from the squad along the route to the route point at (x, y), or past the last
    // point to (x, y).
    float GetRouteTimeTo(int x, int y, float squadX, float squadY) const;

    // --- saved block ---
    static constexpr std::int32_t BlockVersion = 2;
    void SaveBlock(SaveStream& stream) const;
    // Reads the block and reloads the campaign file and map it names; the plan is replaced only
    // when the whole block was read. q3DError on a bad block.
    void LoadBlock(SaveStream& stream, bool campaignRunning, const CampaignRandom& random);

    void Release();

private:
    void LoadFile(const char* path, bool applyDefaults, bool loadMap, int overlay, bool campaignRunning,
                  const CampaignRandom& random);

    char campaignName[NameSize] = {};
    char nextCampaignName[NameSize] = {};
    std::string briefing;
    std::string intelligence;
    CampaignFile file;
    PlanningMap map;
    std::vector<MapPoint> events;
    std::vector<MapPoint> route;
    int originIndex = 0;
    bool loaded = false;
};
