/*
 * Loads the planning map's per-pixel rasters and answers look-ups on them, alongside clock and
 * segment geometry helpers. Load takes the size from Map.tga's header, reads three rasters of
 * exactly width x height bytes, picks an overlay number and hands the rasters to Assign. Assign
 * checks the sizes before storing anything. Look-ups clamp coordinates to the edge through
 * IndexOf. Speed and travel time scale the speed byte between the minSpeed and maxSpeed given to
 * SetSpeeds.
 */
#include "campaign/map/PlanningMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/EngineLog.h"
#include "engine/core/FormatText.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"

namespace {

// Bounds each raster to 8192 x 8192 = 67,108,864 bytes.
constexpr int MaxMapSide = 8192;

// Reads a raster of exactly width x height bytes; shortMessage when the file holds fewer.
std::vector<std::uint8_t> ReadRaster(const char* path, std::size_t size, const char* shortMessage)
{
    std::vector<std::uint8_t> bytes;
    if (!PackFileReadAll(path, bytes))
        throw q3DError("Can't open %s", path);
    if (bytes.size() < size) {
        LogToEngine("%s\n", shortMessage);
        throw q3DError("%s", shortMessage);
    }
    // A longer file is accepted; only its first width x height bytes are kept.
    bytes.resize(size);
    return bytes;
}

} // namespace

bool ReadTgaSize(const char* path, int& width, int& height)
{
    PackFileHandle file(PackFileOpen(path, "rb"));
    std::uint8_t header[18];
    if (!file || PackFileRead(header, 1, sizeof header, file.get()) != sizeof header)
        return false;
    // The TGA header holds width and height as little-endian 16-bit values at bytes 12 to 15, so
    // bytes 0x00 0x04 give 1024.
    width = header[12] | header[13] << 8;
    height = header[14] | header[15] << 8;
    return width > 0 && height > 0;
}

int PlanningMap::CountOverlays(const char* folder)
{
    int count = 0;
    char path[512];
    // Counts consecutive files from 1: with Intelligence1 and Intelligence3 only, a gap at 2 stops
    // the count at 1. The count is capped at 999.
    while (count < 999 && PackFileCanOpen(FormatText(path, "%s/Intelligence%i.tga", folder, count + 1)))
        ++count;
    return count;
}

void PlanningMap::Load(const char* mapFolder, int chosenOverlay, const CampaignRandom& random)
{
    char path[512];
    int w = 0, h = 0;
    if (!ReadTgaSize(FormatText(path, "%s/Map.tga", mapFolder), w, h))
        throw q3DError("Can't load %s", path);
    if (w > MaxMapSide || h > MaxMapSide)
        throw q3DError("%s is %i x %i pixels, larger than %i", path, w, h, MaxMapSide);
    const std::size_t size = std::size_t(w) * std::size_t(h);
    auto speed = ReadRaster(FormatText(path, "%s/TerrainSpeed.raw", mapFolder), size,
                            "TerrainSpeed.raw is not long enough.  Image dimensions probably do not match map.tga");
    auto type = ReadRaster(FormatText(path, "%s/TerrainType.raw", mapFolder), size,
                           "TerrainType.raw is not long enough.  Image dimensions probably do not match map.tga");
    const int count = CountOverlays(mapFolder);
    if (count == 0)
        throw q3DError("Can't load Intelligence1.tga");
    int n = chosenOverlay;
    if (n <= 0)
        n = int(random() % std::uint32_t(count)) + 1;
    // An explicit choice above the overlays on disk is refused rather than clamped.
    if (n > count)
        throw q3DError("Can't load Intelligence%i.tga", n);
    auto density =
        ReadRaster(FormatText(path, "%s/EnemyDensity%i.raw", mapFolder, n), size,
                   "enemyDensity.raw is not long enough.  Image dimensions probably do not match map.tga");
    // Assign sets the rasters first; the folder and overlay are stored only after it has accepted
    // them.
    Assign(w, h, std::move(speed), std::move(type), std::move(density));
    folder = mapFolder;
    overlay = n;
}

void PlanningMap::Assign(int w, int h, std::vector<std::uint8_t> speed, std::vector<std::uint8_t> type,
                         std::vector<std::uint8_t> density)
{
    const std::size_t size = std::size_t(w) * std::size_t(h);
    // The sign check comes first, so a negative side never reaches the size comparison as a huge
    // product.
    if (w <= 0 || h <= 0 || speed.size() != size || type.size() != size || density.size() != size)
        throw q3DError("Planning map rasters do not match a %i x %i map", w, h);
    width = w;
    height = h;
    speedRaster = std::move(speed);
    typeRaster = std::move(type);
    densityRaster = std::move(density);
    // Keeps an overlay already set, else 1, so rasters given from memory still carry a usable
    // overlay number.
    overlay = overlay > 0 ? overlay : 1;
}

void PlanningMap::Release()
{
    *this = PlanningMap{};
}

std::size_t PlanningMap::IndexOf(int x, int y) const
{
    // Callers check IsLoaded first, so width - 1 and height - 1 are at least 0 here.
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return std::size_t(y) * std::size_t(width) + std::size_t(x);
}

int PlanningMap::GetTerrainType(int x, int y) const
{
    return IsLoaded() ? typeRaster[IndexOf(x, y)] : 0;
}

float PlanningMap::GetEnemyDensity(int x, int y) const
{
    // Byte 255 gives 1.0 and byte 128 about 0.502.
    return IsLoaded() ? float(densityRaster[IndexOf(x, y)]) / 255.0f : 0.0f;
}

int PlanningMap::GetTerrainSpeed(int x, int y) const
{
    return IsLoaded() ? speedRaster[IndexOf(x, y)] : 0;
}

float PlanningMap::GetSpeedAt(float x, float y, float minutes, float factor) const
{
    const float byte = float(GetTerrainSpeed(int(x), int(y)));
    // With min 2, max 6 and byte 255, the factor before minutes is 6; byte 0 gives 2.
    return (minSpeed + byte / 255.0f * (maxSpeed - minSpeed)) * minutes * factor;
}

float PlanningMap::GetTravelTime(int x0, int y0, int x1, int y1) const
{
    const float dx = float(x1 - x0), dy = float(y1 - y0);
    const float length = std::sqrt(dx * dx + dy * dy);
    // A leg of length 3.5 becomes 3 steps of about 1.167 pixels each; a leg shorter than one pixel
    // costs 0.
    const int n = int(length);
    if (n < 1)
        return 0.0f;
    const float step = length / float(n);
    const float ux = dx / length, uy = dy / length;
    float x = float(x0), y = float(y0), minutes = 0.0f;
    for (int i = 0; i < n; ++i) {
        // Speed is sampled at the start of each step, so the end pixel itself is never read.
        const float speed = minSpeed + float(GetTerrainSpeed(int(x), int(y))) / 255.0f * (maxSpeed - minSpeed);
        // Ground of no speed is impassable in the time it would take; a huge cost, not a division by 0.
        minutes += speed > 0.0f ? step / speed * 10.0f : 1.0e9f;
        x += ux * step;
        y += uy * step;
    }
    return minutes;
}

void FormatMissionClock(std::string& text, float minutes)
{
    // Negative, NaN and very large times show as Day 1 00:00. For example, 1530 minutes gives
    // hours 25 and minute 30, printed as "Day 2 01:30".
    const long m = minutes > 0.0f && minutes < 2.0e9f ? long(minutes) : 0;
    const long hours = m / 60, minute = m % 60;
    char clock[64];
    std::snprintf(clock, sizeof clock, "Day %li %02li:%02li", hours / 24 + 1, hours % 24, minute);
    text += clock;
}

int GetCampaignHour(float minutes)
{
    const long m = minutes > 0.0f && minutes < 2.0e9f ? long(minutes) : 0;
    // Uses the same guard as the clock; 1530 minutes gives 25 % 24 = 1.
    return int((m / 60) % 24);
}

bool IsNearSegment(float px, float py, float ax, float ay, float bx, float by, float distance)
{
    // A segment whose box has zero width or height passes only points exactly on that coordinate.
    if (px < std::min(ax, bx) || px > std::max(ax, bx) || py < std::min(ay, by) || py > std::max(ay, by))
        return false;
    // Nudging equal ends avoids a division by zero below, turning a vertical line into a very
    // steep one.
    if (ax == bx)
        bx += 0.0001f;
    if (ay == by)
        by += 0.0001f;
    // The line through a and b as y = slope x + offset; distance of the point from it.
    const float slope = (by - ay) / (bx - ax);
    const float offset = ay - slope * ax;
    // Distance of (px, py) from y = slope x + offset is |slope px - py + offset| / sqrt(slope² +
    // 1).
    const float d = std::fabs(slope * px - py + offset) / std::sqrt(slope * slope + 1.0f);
    return d < distance;
}

bool ClipSegmentToRect(MapPoint2& a, MapPoint2& b, const MapRect& rect)
{
    auto inside = [&](const MapPoint2& p) {
        // Strictly inside: a point on an edge counts as outside.
        return p.x > rect.left && p.x < rect.right && p.y > rect.top && p.y < rect.bottom;
    };
    const bool aIn = inside(a), bIn = inside(b);
    if (aIn && bIn)
        return true;
    // Returns false even when a segment with both ends outside crosses the rectangle.
    if (!aIn && !bIn)
        return false;
    MapPoint2& out = aIn ? b : a;
    const MapPoint2& in = aIn ? a : b;
    auto crossX = [&](float x) {
        const float t = (x - in.x) / (out.x - in.x);
        return MapPoint2{x, in.y + (out.y - in.y) * t};
    };
    auto crossY = [&](float y) {
        const float t = (y - in.y) / (out.y - in.y);
        return MapPoint2{in.x + (out.x - in.x) * t, y};
    };
    // Each crossing is taken along the line from in through the current out, so later tests keep
    // the point on the same line. For in (5,5), out (15,25) and a 0 to 10 rectangle, out becomes
    // (10,15) and then (7.5,10).
    if (out.x <= rect.left)
        out = crossX(rect.left);
    if (out.x >= rect.right)
        out = crossX(rect.right);
    if (out.y <= rect.top)
        out = crossY(rect.top);
    if (out.y >= rect.bottom)
        out = crossY(rect.bottom);
    return true;
}
