#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "campaign/model/CampaignRandom.h"

// The planning map's data: its size (from "Map.tga"), the terrain speed, terrain type and enemy
// density rasters (one byte per map pixel, row after row), the overlay number, and the move
// speeds of the campaign file. Map pixels: x to the right, y downward.
class PlanningMap {
public:
    // Loads "%s/Map.tga"'s size, the rasters and the overlay of the folder; q3DError with the
    // message of the first missing or short file. overlay 0 draws a number among the
    // "Intelligence%i.tga" images on disk, otherwise that number is kept.
    void Load(const char* folder, int overlay, const CampaignRandom& random);
    // Takes rasters made in memory (tests, tools); each must be width x height bytes.
    void Assign(int width, int height, std::vector<std::uint8_t> speed, std::vector<std::uint8_t> type,
                std::vector<std::uint8_t> density);
    void Release();
    bool IsLoaded() const { return width > 0; }

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    int GetOverlay() const { return overlay; }
    const std::string& GetFolder() const { return folder; }

    void SetSpeeds(float minimum, float maximum)
    {
        minSpeed = minimum;
        maxSpeed = maximum;
    }
    float GetMinSpeed() const { return minSpeed; }
    float GetMaxSpeed() const { return maxSpeed; }
    float GetMidSpeed() const { return minSpeed + (maxSpeed - minSpeed) * 0.5f; }

    // Look-ups at a map pixel; a point outside the map reads the nearest edge pixel, and an
    // unloaded map reads 0.
    int GetTerrainType(int x, int y) const;
    float GetEnemyDensity(int x, int y) const;
    int GetTerrainSpeed(int x, int y) const;
    // (min + byte / 255 x (max - min)) x minutes x factor: the distance budget of a stretch.
    float GetSpeedAt(float x, float y, float minutes, float factor) const;
    // Minutes to walk a straight leg between two map pixels over the terrain speed raster.
    float GetTravelTime(int x0, int y0, int x1, int y1) const;

    // "Intelligence%i.tga" counted from 1 in the folder; 0 when there is none.
    static int CountOverlays(const char* folder);

private:
    std::size_t IndexOf(int x, int y) const;

    std::string folder;
    int width = 0;
    int height = 0;
    int overlay = 0;
    float minSpeed = 0.0f;
    float maxSpeed = 0.0f;
    std::vector<std::uint8_t> speedRaster;
    std::vector<std::uint8_t> typeRaster;
    std::vector<std::uint8_t> densityRaster;
};

// Reads the width and height of a TGA file's header; false when it cannot be read or either is 0.
bool ReadTgaSize(const char* path, int& width, int& height);

// "Day %i %02i:%02i" of a campaign time in minutes, appended to text.
void FormatMissionClock(std::string& text, float minutes);
// The campaign hour of a time in minutes: (minutes / 60) % 24 in whole hours.
int GetCampaignHour(float minutes);

// Whether a point lies inside the segment's bounding box (edges included) and nearer than
// distance to its line.
bool IsNearSegment(float px, float py, float ax, float ay, float bx, float by, float distance);

struct MapPoint2 {
    float x = 0.0f;
    float y = 0.0f;
};
struct MapRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};
// True when both ends lie strictly inside; false when both lie outside; with one end outside that
// end is moved onto the rectangle's edge where the segment's line crosses it, and true.
bool ClipSegmentToRect(MapPoint2& a, MapPoint2& b, const MapRect& rect);
