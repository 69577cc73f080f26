/*
 * Draws the campaign's planning map in a square panel: the map picture with an optional
 * intelligence overlay, the plan's events, the squad's route with numbered waypoint markers, and
 * the squad icon. It also writes the clock, limit, ETA and weather lines. Load sets the map size
 * and resets zoom and scroll, and every conversion between panel pixels and map units depends on
 * that size. At zoom 1, one panel pixel is a four-hundredth of the map's width or height. Each
 * coloured text sets the shared font's colour and gives it back as white.
 */
#include "menus/campaign/PlanningMapView.h"

#include "campaign/model/CampaignModel.h"
#include "engine/font/BitmapFont.h"
#include "renderer/Device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr float LabelScale = 0.5f;
constexpr std::uint32_t RouteColour = 0xFFFFD040u;
constexpr std::uint32_t SquadRouteColour = 0xFFFF8040u;
constexpr const char* markerPath = "GameData/Menus/WaypointSelection/Node.tga";
constexpr const char* squadPath = "GameData/Menus/Campaign/SquadIcon.tga";

void SetColour(BitmapFont* font, float red, float green, float blue)
{
    font->red = red;
    font->green = green;
    font->blue = blue;
}

// A clock text of minutes: "Day %i %02i:%02i".
std::string Clock(float minutes)
{
    std::string text;
    FormatMissionClock(text, minutes);
    return text;
}

} // namespace

std::string PlanningMapView::Load(const CampaignModel& campaign)
{
    // Releasing drops the previous map's pictures and the marker and squad icons, which reload on
    // their next draw.
    Release();
    const PlanningMap& map = campaign.GetPlan().GetMap();
    mapWidth = map.GetWidth();
    mapHeight = map.GetHeight();
    zoom = 1.0f;
    scrollX = scrollY = 0.0f;
    std::string error;
    if (!map.IsLoaded())
        return "No planning map is loaded.";
    mapPath = map.GetFolder() + "/Map.tga";
    char overlay[300];
    std::snprintf(overlay, sizeof overlay, "%s/Intelligence%i.tga", map.GetFolder().c_str(), map.GetOverlay());
    overlayPath = overlay;
    // The overlay is tried only when the map loaded, so the error returned is the first one. An
    // empty result means both pictures loaded.
    pictures.Get(mapPath, &error);
    if (error.empty())
        pictures.Get(overlayPath, &error);
    return error;
}

void PlanningMapView::Release()
{
    pictures.Release();
}

bool PlanningMapView::Contains(int sx, int sy) const
{
    // The panel is half-open: a point at Left() + PanelSize lies outside it.
    return sx >= Left() && sy >= Top() && sx < Left() + PanelSize && sy < Top() + PanelSize;
}

MapPoint2 PlanningMapView::ScreenToMap(int sx, int sy) const
{
    // Example: a 2000-wide map at zoom 2 gives 2000 * 0.0025 / 2 = 2.5 map units per pixel. With
    // scrollX 500, a pixel 100 right of the panel's left is map x 750.
    const float stepX = float(mapWidth) * 0.0025f / zoom, stepY = float(mapHeight) * 0.0025f / zoom;
    return {scrollX + float(sx - Left()) * stepX, scrollY + float(sy - Top()) * stepY};
}

MapPoint2 PlanningMapView::MapToScreen(float mx, float my) const
{
    const float stepX = float(mapWidth) * 0.0025f / zoom, stepY = float(mapHeight) * 0.0025f / zoom;
    // Before a map size is known the steps are zero, and every point lands on the panel's top-left
    // corner instead of dividing by zero.
    if (stepX <= 0.0f || stepY <= 0.0f)
        return {float(Left()), float(Top())};
    return {float(Left()) + (mx - scrollX) / stepX, float(Top()) + (my - scrollY) / stepY};
}

void PlanningMapView::SetZoom(float newZoom, float cx, float cy)
{
    zoom = newZoom;
    // A zoom of 1 or less snaps back to the whole map with no scroll, so zoom never drops below 1.
    if (zoom <= 1.0f) {
        zoom = 1.0f;
        scrollX = scrollY = 0.0f;
        return;
    }
    // Centres the view on (cx, cy) by scrolling back half the visible span, clamped at 0. Example:
    // a 2000-wide map at zoom 4 shows 500 units, so cx 300 gives scrollX 50.
    scrollX = std::max(0.0f, cx - float(mapWidth) / (2.0f * zoom));
    scrollY = std::max(0.0f, cy - float(mapHeight) / (2.0f * zoom));
}

void PlanningMapView::Scroll(float dx, float dy)
{
    // Only the top and left limits are held, at 0.
    scrollX = std::max(0.0f, scrollX + dx);
    scrollY = std::max(0.0f, scrollY + dy);
}

float PlanningMapView::RemainingRouteMinutes(const CampaignModel& campaign)
{
    const auto& route = campaign.GetPlan().GetRoute();
    if (route.empty())
        return 0.0f;
    // Minutes from the squad's position along the route to its last waypoint, as the plan measures
    // them; 0 with no route.
    return campaign.GetPlan().GetRouteTimeTo(route.back().x, route.back().y, campaign.Travel().GetSquadX(), campaign.Travel().GetSquadY());
}

const char* PlanningMapView::WeatherText(const CampaignModel& campaign)
{
    return campaign.Travel().IsRainingShown() ? "Weather: Raining" : "Weather: Clear";
}

void PlanningMapView::DrawInformation(Device* device, BitmapFont* font, const CampaignModel& campaign, int x, int y)
{
    if (!font)
        return;
    const CampaignPlan& plan = campaign.GetPlan();
    const float start = plan.GetMissionStartTime();
    // Lines are spaced at three quarters of the font's height because the text is drawn at 0.75
    // scale.
    const int line = font->GetLineHeight() * 3 / 4;
    SetColour(font, 0.0f, 0.0f, 0.0f);
    // Campaign clock values count minutes from the mission start, which is added so the text shows
    // the day and time.
    font->DrawText(device, x, y, 0.75f, ("Time: " + Clock(start + campaign.Travel().GetClock())).c_str());
    font->DrawText(device, x, y + line, 0.75f, ("Limit: " + Clock(start + plan.GetAllottedTime())).c_str());
    // Two columns, so that the four lines fit the box under the hint's two.
    const int right = x + 190;
    font->DrawText(device, right, y, 0.75f,
                   ("ETA: " + Clock(start + campaign.Travel().GetClock() + RemainingRouteMinutes(campaign))).c_str());
    font->DrawText(device, right, y + line, 0.75f, WeatherText(campaign));
    SetColour(font, 1.0f, 1.0f, 1.0f);
}

void PlanningMapView::DrawLine(Device* device, MapPoint2 a, MapPoint2 b, std::uint32_t colour) const
{
    // The segment is clipped to the panel, with its right and bottom edges inclusive, and nothing
    // is drawn when it lies wholly outside.
    const MapRect panel{float(Left()), float(Top()), float(Left() + PanelSize - 1), float(Top() + PanelSize - 1)};
    if (!ClipSegmentToRect(a, b, panel))
        return;
    device->GetBackBuffer()->DrawLine(a.x, a.y, b.x, b.y, colour);
}

void PlanningMapView::DrawEvent(Device* device, BitmapFont* font, const CampaignModel& campaign, const MapPoint& event,
                                bool highlighted, std::uint32_t highlight, int cursorX, int cursorY)
{
    const MapPoint2 at = MapToScreen(float(event.x), float(event.y));
    if (!Contains(int(at.x), int(at.y)))
        return;
    D3DBitmap* icon = pictures.Get(event.image);
    // A missing event picture is treated as 12 x 12 and gets a white frame, so the event still
    // shows.
    const int w = icon ? icon->GetWidth() : 12, h = icon ? icon->GetHeight() : 12;
    const int left = int(at.x) - w / 2, top = int(at.y) - h / 2;
    if (icon)
        icon->CopyTo(left, top, device->GetBackBuffer());
    if (highlighted || !icon)
        for (int i = 0; i < 2; ++i) {
            // Two nested one-pixel rectangles, starting two pixels outside the icon, make a frame
            // two pixels thick.
            const float l = float(left - 2 - i), t = float(top - 2 - i), r = float(left + w + 1 + i), b = float(top + h + 1 + i);
            const std::uint32_t colour = highlighted ? highlight : 0xFFFFFFFFu;
            DrawLine(device, {l, t}, {r, t}, colour);
            DrawLine(device, {r, t}, {r, b}, colour);
            DrawLine(device, {r, b}, {l, b}, colour);
            DrawLine(device, {l, b}, {l, t}, colour);
        }
    if (!font)
        return;
    // While the cursor is on an event's icon, its label becomes the arrival time along the route
    // from the squad, in red when that time exceeds the allotted time.
    const bool underCursor = cursorX >= left && cursorY >= top && cursorX < left + w && cursorY < top + h;
    const CampaignPlan& plan = campaign.GetPlan();
    if (underCursor) {
        const float minutes = plan.GetRouteTimeTo(event.x, event.y, campaign.Travel().GetSquadX(), campaign.Travel().GetSquadY()) +
                              campaign.Travel().GetClock();
        if (minutes > plan.GetAllottedTime())
            SetColour(font, 1.0f, 0.2f, 0.2f);
        else
            SetColour(font, 1.0f, 1.0f, 1.0f);
        font->DrawText(device, left, top + h + 2, LabelScale, Clock(plan.GetMissionStartTime() + minutes).c_str());
    } else {
        SetColour(font, 1.0f, 1.0f, 1.0f);
        font->DrawText(device, left, top + h + 2, LabelScale, event.text);
    }
    SetColour(font, 1.0f, 1.0f, 1.0f);
}

void PlanningMapView::Draw(Device* device, BitmapFont* font, const CampaignModel& campaign, bool overlay,
                           Highlights highlights, int cursorX, int cursorY)
{
    if (!device || mapWidth <= 0 || mapHeight <= 0)
        return;
    D3DBitmap* target = device->GetBackBuffer();
    // The source rectangle is the visible part of the map. At zoom 2 a 1000-wide map shows 500
    // units from scrollX, stretched over the whole panel.
    const float source[4] = {scrollX, scrollY, float(mapWidth) / zoom, float(mapHeight) / zoom};
    const float panel[4] = {float(Left()), float(Top()), float(PanelSize), float(PanelSize)};
    if (D3DBitmap* map = pictures.Get(mapPath))
        map->CopyRect(source, panel, target);
    if (overlay)
        if (D3DBitmap* intelligence = pictures.Get(overlayPath)) {
            // The overlay covers the whole map at its own size.
            const float sx = float(intelligence->GetWidth()) / float(mapWidth);
            const float sy = float(intelligence->GetHeight()) / float(mapHeight);
            // Scaling the source by the size ratio lines up an overlay of another resolution. A
            // 500-wide overlay over a 1000-wide map halves every coordinate.
            const float scaled[4] = {source[0] * sx, source[1] * sy, source[2] * sx, source[3] * sy};
            intelligence->CopyRect(scaled, panel, target);
        }

    const CampaignPlan& plan = campaign.GetPlan();
    const auto& events = plan.GetEvents();
    const auto& route = plan.GetRoute();
    int lzOrdinal = 0;
    for (const MapPoint& event : events) {
        // Completed objectives are not drawn, and their type keeps them out of the LZ count below.
        if (event.type == MapPoint::CompletedObjective)
            continue;
        // An objective counts as uncovered while no waypoint lies on it. Only uncovered objectives
        // turn red when objective highlighting is on.
        const bool uncovered = event.type == MapPoint::Objective && plan.FindWaypointAt(event.x, event.y, true) < 0;
        bool highlighted = false;
        std::uint32_t colour = 0;
        if (highlights.objectives && uncovered) {
            highlighted = true;
            colour = 0xFFFF2020u;
        } else if (highlights.lzs && event.type == MapPoint::LZ) {
            highlighted = true;
            colour = 0xFF4060FFu;
        }
        DrawEvent(device, font, campaign, event, highlighted, colour, cursorX, cursorY);
        if (event.type == MapPoint::LZ) {
            // LZ events are counted in list order, and the one whose count equals the plan's
            // origin gets the Origin label above it.
            if (lzOrdinal == plan.GetOrigin() && font) {
                const MapPoint2 at = MapToScreen(float(event.x), float(event.y));
                if (Contains(int(at.x), int(at.y))) {
                    SetColour(font, 1.0f, 1.0f, 0.4f);
                    font->DrawText(device, int(at.x) - 16, int(at.y) - 24, LabelScale, "Origin");
                    SetColour(font, 1.0f, 1.0f, 1.0f);
                }
            }
            ++lzOrdinal;
        }
    }

    // The route starts at the squad's current position, so the leg being walked comes first and
    // gets its own colour.
    MapPoint2 from = MapToScreen(campaign.Travel().GetSquadX(), campaign.Travel().GetSquadY());
    for (std::size_t i = 0; i < route.size(); ++i) {
        const MapPoint2 to = MapToScreen(float(route[i].x), float(route[i].y));
        DrawLine(device, from, to, i == 0 ? SquadRouteColour : RouteColour);
        from = to;
    }
    D3DBitmap* marker = pictures.Get(markerPath);
    for (std::size_t i = 0; i < route.size(); ++i) {
        // A waypoint on an event gets no marker or number because the event's icon is there. The
        // numbering still counts it, so numbers follow route order.
        if (plan.FindEventAt(route[i].x, route[i].y, true) >= 0)
            continue;
        const MapPoint2 at = MapToScreen(float(route[i].x), float(route[i].y));
        if (!Contains(int(at.x), int(at.y)))
            continue;
        if (marker)
            marker->CopyTo(int(at.x) - marker->GetWidth() / 2, int(at.y) - marker->GetHeight() / 2, target);
        if (font)
            font->DrawTextScaledf(device, int(at.x) + 6, int(at.y) + 4, LabelScale, "WP %i", int(i) + 1);
    }
    const MapPoint2 squad = MapToScreen(campaign.Travel().GetSquadX(), campaign.Travel().GetSquadY());
    // The squad icon is drawn last so it sits on top of the route lines and markers.
    if (D3DBitmap* icon = pictures.Get(squadPath); icon && Contains(int(squad.x), int(squad.y)))
        icon->CopyTo(int(squad.x) - icon->GetWidth() / 2, int(squad.y) - icon->GetHeight() / 2, target);
}
