#pragma once

#include "campaign/map/PlanningMap.h"
#include "menus/campaign/PictureCache.h"

#include <string>

class BitmapFont;
class CampaignModel;
class Device;
struct MapPoint;

// The 400 x 400 panel in which the campaign screen and the planning screen show the planning map:
// the map picture at a zoom and scroll, the intelligence overlay, the waypoint events with their
// labels, the route and the squad, and the information panel with the clock and the weather.
class PlanningMapView {
public:
    static constexpr int PanelSize = 400;
    static constexpr int PanelLeft = 20;
    static constexpr int PanelTop = 70;

    explicit PlanningMapView(Application& application) : pictures(application) {}

    // Where the 800 x 600 layout lies on the target.
    void SetOrigin(int x0, int y0)
    {
        originX = x0;
        originY = y0;
    }
    // Loads the map picture and the overlay of the campaign's map folder; the error text of a
    // picture that cannot be loaded is returned (empty when all loaded).
    std::string Load(const CampaignModel& campaign);
    void Release();

    int Left() const { return originX + PanelLeft; }
    int Top() const { return originY + PanelTop; }
    bool Contains(int sx, int sy) const;
    MapPoint2 ScreenToMap(int sx, int sy) const;
    MapPoint2 MapToScreen(float mx, float my) const;
    // A zoom above 1 centres the view on the map point (never scrolled below 0); 1 shows the whole
    // map.
    void SetZoom(float newZoom, float cx, float cy);
    float GetZoom() const { return zoom; }
    void Scroll(float dx, float dy);
    float GetScrollX() const { return scrollX; }
    float GetScrollY() const { return scrollY; }

    // The map, the overlay when asked, the events (objectives without a route point blink red and
    // LZs blue when asked), the route with its markers and the squad marker.
    struct Highlights {
        bool objectives = false;
        bool lzs = false;
    };
    void Draw(Device* device, BitmapFont* font, const CampaignModel& campaign, bool overlay, Highlights highlights,
              int cursorX, int cursorY);
    // "Weather: Raining" or "Weather: Clear", as the planning map and the campaign screen show it.
    static const char* WeatherText(const CampaignModel& campaign);
    // "Time: ", "Limit: ", "ETA: " and the weather, one per line from (x, y).
    static void DrawInformation(Device* device, BitmapFont* font, const CampaignModel& campaign, int x, int y);
    // The minutes of the route still to walk from the squad.
    static float RemainingRouteMinutes(const CampaignModel& campaign);

private:
    void DrawLine(Device* device, MapPoint2 a, MapPoint2 b, std::uint32_t colour) const;
    void DrawEvent(Device* device, BitmapFont* font, const CampaignModel& campaign, const MapPoint& event,
                   bool highlighted, std::uint32_t highlight, int cursorX, int cursorY);

    int originX = 0, originY = 0;
    int mapWidth = 0, mapHeight = 0;
    float zoom = 1.0f;
    float scrollX = 0.0f, scrollY = 0.0f;
    std::string mapPath, overlayPath;
    PictureCache pictures;
};
