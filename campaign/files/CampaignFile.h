#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/serial/SaveStream.h"

// A point of the planning map: a waypoint event of the campaign file (an LZ, an objective, a
// resupply point) or a route point the player placed.
struct MapPoint {
    static constexpr int TextSize = 255;
    static constexpr int LabelSize = 257;
    enum Type : std::int32_t {
        RoutePoint = 0, LZ = 1, Objective = 2, ResupplyPoint = 3, CompletedObjective = 4, UsedResupplyPoint = 5,
    };

    std::int32_t x = 0;
    std::int32_t y = 0;
    char name[TextSize] = {};
    char mission[TextSize] = {};
    char image[TextSize] = {};
    char image2[TextSize] = {};
    char sound[TextSize] = {};
    char text[LabelSize] = {};
    std::int32_t type = RoutePoint;

    // The saved form: x, y, the six texts of 255 bytes (the label cut to 255), the type.
    static constexpr std::uint32_t SavedBytes = 4 + 4 + 6 * 255 + 4;
    void Save(SaveStream& stream) const;
    // Refuses a type outside 0 to 5 or coordinates outside the map's reach.
    void Load(SaveStream& stream);
};

// The campaign data file "Maps/%s/campaign.txt".
struct CampaignFile {
    static constexpr int NameSize = 64;
    static constexpr std::size_t MaxText = 8000;

    std::string nextCampaign; // empty for the last campaign ("None" in the file)
    std::string mapPath;
    float minSpeed = 0.0f;    // per minute: the file's value x 1/720
    float maxSpeed = 0.0f;
    int minRainTime = 0;
    int maxRainTime = 0;
    int minSunTime = 0;
    int maxSunTime = 0;
    float missionStartTime = 0.0f;
    float allottedTime = 0.0f;
    int medalScores[3] = {};
    int flareCalls = 0;
    std::string briefing;
    std::string intelligence;
    int requiredWaypoints = 0;
    int defaultOrigin = 0;
    std::vector<std::pair<int, int>> defaultWaypoints;
    std::vector<MapPoint> events;
};

// Parses a campaign file's text; q3DError with the message of the first missing or bad field.
// Warnings (a maximum time below its minimum) go to warn.
CampaignFile ParseCampaignFile(std::string_view text, const std::function<void(const char*)>& warn);
