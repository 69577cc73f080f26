/*
 * Tests the planning-map helpers: the mission clock text, travel time over a speed raster,
 * look-ups clamped to the raster, loading a map folder with a drawn intelligence overlay, and the
 * route geometry for segments. UniformMap builds maps in memory through Assign and SetSpeeds. The
 * load tests first write TGA and raw files to a folder, then call Load, which either fills the map
 * or raises a q3DError read back through ErrorOf.
 */
#include <gtest/gtest.h>

#include "campaign/map/PlanningMap.h"
#include "tests/campaign/CampaignTestSupport.h"

namespace {

// Every pixel gets the same speed byte, with terrain type and density zero; SetSpeeds gives the
// range the byte scales into, 0 to minSpeed and 255 to maxSpeed, as the travel times below show.
PlanningMap UniformMap(int width, int height, std::uint8_t speed, float minSpeed, float maxSpeed)
{
    PlanningMap map;
    const std::size_t size = std::size_t(width) * std::size_t(height);
    map.Assign(width, height, std::vector<std::uint8_t>(size, speed), std::vector<std::uint8_t>(size, 0),
               std::vector<std::uint8_t>(size, 0));
    map.SetSpeeds(minSpeed, maxSpeed);
    return map;
}

} // namespace

TEST(MissionClock, FormatsDayAndTime)
{
    struct Case {
        float minutes;
        const char* text;
    } cases[] = {
        {0.0f, "Day 1 00:00"}, {1500.0f, "Day 2 01:00"}, {59.9f, "Day 1 00:59"}, {2879.0f, "Day 2 23:59"},
        {-5.0f, "Day 1 00:00"},
    };
    for (const Case& c : cases) {
        std::string text = "Time: ";
        FormatMissionClock(text, c.minutes);
        EXPECT_EQ(text, std::string("Time: ") + c.text);
    }
    // The hour is the hour of the day: 25 hours gives 1.
    EXPECT_EQ(GetCampaignHour(1500.0f), 1);
    EXPECT_EQ(GetCampaignHour(20 * 60.0f + 30.0f), 20);
}

TEST(PlanningMap, TravelTimeOverTheSpeedRaster)
{
    const float s = 0.05f;
    PlanningMap fast = UniformMap(64, 64, 255, 0.01f, s);
    // Ten pixels at 0.05 cost 10 × 20 × 10 = 2000; the leg to (6, 8) is also 10 long, a 3-4-5
    // triangle, so it costs the same within a looser tolerance.
    EXPECT_NEAR(fast.GetTravelTime(0, 0, 10, 0), 10.0f * (1.0f / s) * 10.0f, 0.01f);
    EXPECT_NEAR(fast.GetTravelTime(0, 0, 6, 8), 10.0f * (1.0f / s) * 10.0f, 0.05f);
    EXPECT_EQ(fast.GetTravelTime(3, 3, 3, 3), 0.0f);
    PlanningMap slow = UniformMap(64, 64, 0, 0.01f, s);
    // Speed byte 0 maps to the minimum 0.01, so the same leg costs 10 × 100 × 10 = 10000.
    EXPECT_NEAR(slow.GetTravelTime(0, 0, 10, 0), 10.0f * (1.0f / 0.01f) * 10.0f, 0.1f);
    // The speed at a pixel is scaled by the two factors given: 0.01 × 60 × 1.5 = 0.9.
    EXPECT_NEAR(slow.GetSpeedAt(1, 1, 60.0f, 1.5f), 0.01f * 60.0f * 1.5f, 1e-5f);
}

// Look-ups outside the map read its nearest edge pixel, never memory beside the raster.
TEST(PlanningMap, LookUpsStayInsideTheRaster)
{
    // A 4 by 3 raster in row order: index 0 is the top-left pixel and index 11 the bottom-right
    // one.
    std::vector<std::uint8_t> type(4 * 3, 0), density(4 * 3, 0), speed(4 * 3, 0);
    type[0] = 7;          // top-left
    type[4 * 3 - 1] = 9;  // bottom-right
    density[4 * 3 - 1] = 255;
    PlanningMap map;
    map.Assign(4, 3, speed, type, density);
    EXPECT_EQ(map.GetTerrainType(-100, -100), 7);
    EXPECT_EQ(map.GetTerrainType(1000000, 1000000), 9);
    // (4, 3) is one step past the last pixel, so it reads that pixel's density 255 as 1.0.
    EXPECT_FLOAT_EQ(map.GetEnemyDensity(4, 3), 1.0f);
    // The most extreme int coordinates still land inside the raster; type[8] is one of the entries
    // left at 0.
    EXPECT_EQ(map.GetTerrainType(2147483647, -2147483647 - 1), type[8]);
    // A travel leg far off the map is priced on the edge pixels, and stays finite.
    map.SetSpeeds(0.01f, 0.02f);
    EXPECT_TRUE(std::isfinite(map.GetTravelTime(-50, -50, 50, 50)));
    PlanningMap empty;
    // A map with no raster assigned answers 0.
    EXPECT_EQ(empty.GetTerrainType(0, 0), 0);
}

TEST(PlanningMap, LoadRefusesShortRasters)
{
    const std::string folder = "planning/Short";
    const int w = 8, h = 4;
    WriteBytes(folder + "/Map.tga", TgaImage(w, h));
    WriteBytes(folder + "/TerrainSpeed.raw", std::vector<std::uint8_t>(w * h, 200));
    WriteBytes(folder + "/TerrainType.raw", std::vector<std::uint8_t>(w * h - 1, 0));
    WriteBytes(folder + "/Intelligence1.tga", TgaImage(w, h));
    WriteBytes(folder + "/EnemyDensity1.raw", std::vector<std::uint8_t>(w * h, 10));
    PlanningMap map;
    EXPECT_EQ(ErrorOf([&] { map.Load(folder.c_str(), 0, SeededRandom(1)); }),
              "TerrainType.raw is not long enough.  Image dimensions probably do not match map.tga");
    EXPECT_FALSE(map.IsLoaded());

    WriteBytes(folder + "/TerrainType.raw", std::vector<std::uint8_t>(w * h, 0));
    WriteBytes(folder + "/EnemyDensity1.raw", std::vector<std::uint8_t>(w * h - 1, 10));
    // The density message names enemyDensity.raw, not the numbered overlay file that was short.
    EXPECT_EQ(ErrorOf([&] { map.Load(folder.c_str(), 0, SeededRandom(1)); }),
              "enemyDensity.raw is not long enough.  Image dimensions probably do not match map.tga");
    // Density is still one byte short here, yet the error names TerrainSpeed, so that file is
    // checked before the density file.
    WriteBytes(folder + "/TerrainSpeed.raw", std::vector<std::uint8_t>(w * h - 1, 0));
    EXPECT_EQ(ErrorOf([&] { map.Load(folder.c_str(), 0, SeededRandom(1)); }),
              "TerrainSpeed.raw is not long enough.  Image dimensions probably do not match map.tga");
}

TEST(PlanningMap, OverlayIsDrawnOnceAndKept)
{
    const std::string folder = "planning/Three";
    const int w = 4, h = 4;
    WriteBytes(folder + "/Map.tga", TgaImage(w, h));
    WriteBytes(folder + "/TerrainSpeed.raw", std::vector<std::uint8_t>(w * h, 200));
    WriteBytes(folder + "/TerrainType.raw", std::vector<std::uint8_t>(w * h, 0));
    for (int n = 1; n <= 3; ++n) {
        WriteBytes(folder + "/Intelligence" + std::to_string(n) + ".tga", TgaImage(w, h));
        WriteBytes(folder + "/EnemyDensity" + std::to_string(n) + ".raw", std::vector<std::uint8_t>(w * h, std::uint8_t(n)));
    }
    // Overlays are counted from the numbered files written above.
    EXPECT_EQ(PlanningMap::CountOverlays(folder.c_str()), 3);
    PlanningMap map;
    // Overlay 0 asks the generator to draw one: the single word 4 yields overlay 2, which the
    // density 2/255 confirms, since each EnemyDensityN.raw holds the byte N.
    map.Load(folder.c_str(), 0, FixedRandom({4}));
    EXPECT_EQ(map.GetOverlay(), 2);
    EXPECT_FLOAT_EQ(map.GetEnemyDensity(0, 0), 2.0f / 255.0f);
    PlanningMap again;
    // An overlay number given outright is kept, whatever the generator holds.
    again.Load(folder.c_str(), 3, FixedRandom({0}));
    EXPECT_EQ(again.GetOverlay(), 3);
    PlanningMap none;
    // A folder without Map.tga fails on that file first.
    EXPECT_EQ(ErrorOf([&] { none.Load("planning/Nothing", 0, SeededRandom(1)); }), "Can't load planning/Nothing/Map.tga");
}

TEST(RouteGeometry, NearSegment)
{
    struct Case {
        float px, py, ax, ay, bx, by, distance;
        bool near;
    } cases[] = {
        {5, 5, 0, 0, 10, 10, 1, true},     // on the segment
        {0, 0, 0, 0, 10, 10, 1, true},     // on the box's corner and the segment
        {11, 11, 0, 0, 10, 10, 5, false},  // outside the box
        {5, 0, 0, 0, 10, 0, 1, true},      // on a horizontal segment
        {5, 3, 0, 0, 10, 10, 1, false},    // inside the box, far from the line
        {0, 5, 0, 0, 0, 10, 1, true},      // on a vertical segment
        {10, 2, 0, 0, 10, 0, 150, false},  // beside a horizontal segment, outside its box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
        EXPECT_EQ(IsNearSegment(c.px, c.py, c.ax, c.ay, c.bx, c.by, c.distance), c.near);
    }
}

TEST(RouteGeometry, ClipSegment)
{
    const MapRect rect{0, 0, 100, 100};
    MapPoint2 a{10, 10}, b{20, 20};
    // A segment wholly inside keeps its ends; one wholly outside the rectangle returns false.
    EXPECT_TRUE(ClipSegmentToRect(a, b, rect));
    a = {-10, -10};
    b = {-20, 50};
    EXPECT_FALSE(ClipSegmentToRect(a, b, rect));
    a = {50, 50};
    b = {150, 50};
    // Clipping moves the outside end in place onto the border: (150, 50) becomes (100, 50), and
    // later (50, -50) becomes (50, 0).
    EXPECT_TRUE(ClipSegmentToRect(a, b, rect));
    EXPECT_FLOAT_EQ(b.x, 100.0f);
    EXPECT_FLOAT_EQ(b.y, 50.0f);
    a = {50, -50};
    b = {50, 50};
    EXPECT_TRUE(ClipSegmentToRect(a, b, rect));
    EXPECT_FLOAT_EQ(a.y, 0.0f);
}
