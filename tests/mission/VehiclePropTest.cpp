// The vehicle keywords ("vehicle", "tank", "enemyvehicle", "enemytank") as their handlers read
// them, the collision line they need on their entry, their running number, and the blob shadow an
// own vehicle draws under its object on the real renderer library.
#include "tests/mission/MapPropsFixture.h"
#include "tests/world/WorldFixture.h"

#include "engine/core/q3DError.h"
#include "engine/material/Material.h"
#include "mission/props/MissionProps.h"
#include "mission/props/VehicleProp.h"
#include "world/props/CollisionProps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Creates the file's folders first, then writes the text in binary mode so that the "\r\n" line
// ends of the jeep file reach the vehicle reader byte for byte.
void WriteVehicleFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// What a line makes of an object, or null when it is refused; the prop stays in the object.
VehicleProp* Parse(TestObject& object, PropFactory factory, const char* line, std::uint32_t& flags)
{
    // A fresh prop from the factory reads the line against the object; a refused prop is destroyed
    // here, so a refused line leaves nothing behind in the object.
    Prop* prop = factory();
    flags = prop->Parse(&object, line);
    if (flags & PropReject) {
        DestroyProp(prop);
        return nullptr;
    }
    // Puts the kept prop in the object's first empty prop slot, so that it is found and detached
    // together with the object.
    for (Prop*& slot : object.props)
        if (!slot) {
            slot = prop;
            break;
        }
    // The cast relies on both factories making vehicle props, which the tests check with
    // IsVehicleProp.
    return static_cast<VehicleProp*>(prop);
}

// Before each test, writes three vehicle files: a jeep whose lines end in "\r\n", one whose first
// line is 40 letters long, and an empty one.
class VehiclePropTest : public MapPropsTest {
protected:
    void SetUp() override
    {
        WriteVehicleFile("Vehicles/jeep.txt", "Jeep\r\nbody jeep.q3d\r\n");
        WriteVehicleFile("Vehicles/long.txt", std::string(40, 'L') + "\nbody long.q3d\n");
        WriteVehicleFile("Vehicles/empty.txt", "");
    }
};

TEST_F(VehiclePropTest, LinesGiveTheTypeNameTankFlagAndDriverNamesAndLinesLackingAWordOrAFileAreRefused)
{
    struct Case {
        const char* line;
        bool enemy;
        bool kept;
        const char* typeName;
        bool tank;
        const char* names[3];
    };
    // The expected type name is the vehicle file's first line: the 40-letter line comes back as
    // its first 31 letters, and the empty file gives "". Enemy lines need three words after the
    // file, and a line missing any of them is refused.
    const Case cases[] = {
        {"vehicle Vehicles/jeep.txt", false, true, "Jeep", false, {}},
        {"tank Vehicles/jeep.txt", false, true, "Jeep", true, {}},
        {"TANK Vehicles/jeep.txt\r\n", false, true, "Jeep", true, {}},
        {"vehicle Vehicles/long.txt", false, true, "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL", false, {}}, // 31 letters kept
        {"vehicle Vehicles/empty.txt", false, true, "", false, {}},
        {"vehicle", false, false, "", false, {}},
        {"vehicle Vehicles/none.txt", false, false, "", false, {}},
        {"vehicle ../Vehicles/jeep.txt", false, false, "", false, {}}, // outside the data folders
        {"enemyvehicle Vehicles/jeep.txt GameData/Models/enemy GameData/AI/infantry.sns M4", true, true, "Jeep", false,
         {"GameData/Models/enemy", "GameData/AI/infantry.sns", "M4"}},
        {"enemytank Vehicles/jeep.txt enemy infantry.sns RPG", true, true, "Jeep", true, {"enemy", "infantry.sns", "RPG"}},
        {"enemyvehicle Vehicles/jeep.txt enemy infantry.sns", true, false, "", false, {}},
        {"enemyvehicle Vehicles/none.txt enemy infantry.sns M4", true, false, "", false, {}},
        {"enemyvehicle", true, false, "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TestObject& object = Object("Jeep");
        std::uint32_t flags = 0;
        VehicleProp* prop = Parse(object, c.enemy ? EnemyVehiclePropFactory : VehiclePropFactory, c.line, flags);
        if (!c.kept) {
            // A refused line returns every flag bit set, std::uint32_t(-1), and not only
            // PropReject.
            EXPECT_EQ(flags, std::uint32_t(-1));
            EXPECT_EQ(prop, nullptr);
            continue;
        }
        ASSERT_NE(prop, nullptr);
        // A kept own vehicle asks for PropPreDraw, and an enemy's asks for PropMarker.
        EXPECT_EQ(flags, c.enemy ? std::uint32_t(PropMarker) : std::uint32_t(PropPreDraw));
        EXPECT_STREQ(prop->typeName, c.typeName);
        EXPECT_EQ(prop->tank, c.tank);
        EXPECT_EQ(prop->enemy, c.enemy ? 1 : 0);
        EXPECT_EQ(prop->object, &object);
        EXPECT_TRUE(IsVehicleProp(prop));
        if (c.enemy) {
            auto* enemy = static_cast<EnemyVehicleProp*>(prop);
            for (int i = 0; i < 3; ++i)
                EXPECT_STREQ(enemy->names[i], c.names[i]);
        }
    }
}

// The entry of a vehicle's object gets the collision line in its first free place, once; an entry
// with it already keeps its lines, and one with all five taken stops the load naming the entry.
TEST_F(VehiclePropTest, AVehiclesEntryGetsTheCollisionLineOrTheLoadStops)
{
    // The entry's first two lines are taken, so slot 2 is the first free place for the collision
    // line.
    TestObject& plain = Object("Jeep", {"vehicle Vehicles/jeep.txt", "takeshadow"});
    std::uint32_t flags = 0;
    ASSERT_NE(Parse(plain, VehiclePropFactory, "vehicle Vehicles/jeep.txt", flags), nullptr);
    EXPECT_STREQ(plain.entry.propText[2], "alwayscollide");
    EXPECT_STREQ(plain.entry.propText[3], "");
    // Parsing a second object of the same entry must not add the line again, so slot 3 stays
    // empty.
    ASSERT_NE(Parse(plain, VehiclePropFactory, "vehicle Vehicles/jeep.txt", flags), nullptr);
    EXPECT_STREQ(plain.entry.propText[3], "") << "a second object of the entry adds nothing";

    // The existing line is written "ALWAYSCOLLIDE" in capitals and still counts, so nothing is
    // written into slot 2.
    TestObject& colliding = Object("Truck", {"enemyvehicle Vehicles/jeep.txt a b c", "ALWAYSCOLLIDE"});
    ASSERT_NE(Parse(colliding, EnemyVehiclePropFactory, "enemyvehicle Vehicles/jeep.txt a b c", flags), nullptr);
    EXPECT_STREQ(colliding.entry.propText[2], "");

    // Both factories must throw the same error once all five lines of the entry are taken.
    for (PropFactory factory : {VehiclePropFactory, EnemyVehiclePropFactory}) {
        TestObject& full =
            Object("DemoTank", {"tank Vehicles/jeep.txt a b c", "nocollision", "takeshadow", "ambonly", "invisible"});
        try {
            Parse(full, factory, "tank Vehicles/jeep.txt a b c", flags);
            ADD_FAILURE() << "no error";
        } catch (const q3DError& error) {
            EXPECT_STREQ(error.GetText(), "Can't add ALWAYSCOLLIDE prop to DemoTank, vehicles need one free prop to initialize");
        }
    }
}

// Own and enemy vehicles share one running count, which starts again when the level's last one
// has gone.
TEST_F(VehiclePropTest, VehiclesAreNumberedInTheOrderTheyLoad)
{
    std::uint32_t flags = 0;
    // Two rounds: after objects.clear() removes every vehicle, the second round must start
    // numbering again from 0.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        VehicleProp* first = Parse(Object("Jeep"), VehiclePropFactory, "vehicle Vehicles/jeep.txt", flags);
        VehicleProp* second = Parse(Object("Truck"), EnemyVehiclePropFactory, "enemyvehicle Vehicles/jeep.txt a b c", flags);
        VehicleProp* third = Parse(Object("Tank"), VehiclePropFactory, "tank Vehicles/jeep.txt", flags);
        ASSERT_TRUE(first && second && third);
        EXPECT_EQ(first->number, 0);
        EXPECT_EQ(second->number, 1);
        EXPECT_EQ(third->number, 2);
        EXPECT_EQ(VehiclePropList().GetCount(), 3);
        objects.clear();
        EXPECT_EQ(VehiclePropList().GetCount(), 0);
    }
}

// A flat map with the mission's keywords registered: entry 1 an own vehicle, entry 2 an enemy's,
// both of a model made of two small blocks at opposite corners, so that the ground between them
// shows what is drawn under the object.
class VehicleShadowTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Stops here if the world fixture's own set-up failed, so that nothing is written into a
        // broken fixture.
        if (HasFatalFailure())
            return;
        WriteVehicleFile("Vehicles/jeep.txt", "Jeep\nbody jeep.q3d\n");
        // An 8 by 8 shadow texture, written as 32-bit TGA.
        WriteFile("GameData/fx/shadow.tga", WriteTga(TgaImage(8, 8, 0xC0000000u), 32));
        Q3dObject corners;
        corners.materials.push_back(Q3dMaterial{});
        // Two 5-unit boxes, one moved by -40 and one by +40 on both x and z. This leaves the
        // ground under the object's centre bare, so the pixel there shows only what is drawn on
        // it.
        for (float at : {-40.0f, 40.0f}) {
            const std::size_t first = corners.triangles.size();
            AddQ3dBox(corners, 5, 5, 5, 0, 0xFFC0C0C0u);
            for (std::size_t t = first; t < corners.triangles.size(); ++t)
                for (Q3dVertex& vertex : corners.triangles[t].vertices)
                    vertex.position[0] += at, vertex.position[2] += at;
        }
        WriteFile("Maps/tWorld/corners.q3d", WriteQ3dModel({corners}));
    }

    void LoadVehicles(const MapFile& file)
    {
        WriteFile("area.mpb", WriteMapFile(file));
        // The earlier world and map are dropped before the new map file is loaded.
        world.reset();
        map = std::make_unique<MapDescription>();
        ASSERT_TRUE(map->Load("area.mpb")) << map->GetLastError();
        world = std::make_unique<World>();
        // The mission's prop types are registered before Load, so that the vehicle keywords of the
        // entries are read while the objects are made.
        RegisterMissionPropTypes(*world);
        world->Load(map.get(), device, camera.get());
    }

    std::vector<std::uint32_t> DrawFrame()
    {
        device->SetClearColor(0xFF000000u);
        device->BeginFrame(true, true);
        device->SetFogEnable(false);
        // The camera transform is updated inside the frame, before visibility is collected, so
        // that culling and projection use the view set by LookFrom.
        camera->UpdateTransform(0.0f);
        // In the level's order: the objects first, the terrain after them, the sort queue last.
        world->CollectVisible();
        world->RenderObjects();
        world->RenderTerrain();
        device->FlushSortQueue();
        device->EndFrame(true, true);
        return ReadFrame(device);
    }

    // Projects a world point to the screen and reads that pixel from a 160 by 120 frame stored row
    // by row. The point must land inside the frame, and the clamp only guards the index.
    std::uint32_t PixelAt(const std::vector<std::uint32_t>& frame, const Vector3& point)
    {
        Vector3 screen;
        device->ProjectPoint(&screen, &point);
        EXPECT_TRUE(screen.x > 0 && screen.x < 160 && screen.y > 0 && screen.y < 120) << point.x << " " << point.z;
        const int x = std::clamp(int(screen.x), 0, 159), y = std::clamp(int(screen.y), 0, 119);
        return frame[std::size_t(y) * 160 + std::size_t(x)];
    }

    // The sum of red, green and blue, from 0 to 765; alpha is ignored.
    static int Brightness(std::uint32_t c) { return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF); }
};

TEST_F(VehicleShadowTest, AnOwnVehicleDrawsAShadowQuadUnderItsObjectAndAnEnemysDoesNot)
{
    MapFile file = FlatTerrain();
    file.entries.push_back({"corners.q3d", "Jeep", {"vehicle Vehicles/jeep.txt", "", "", "", ""}, 0, 0});
    file.entries.push_back({"corners.q3d", "EnemyJeep", {"enemyvehicle Vehicles/jeep.txt a b c", "", "", "", ""}, 0, 0});
    // Entry 1 is placed at x = -12 and entry 2 at x = +12, which is why the sign of x tells the
    // two objects apart below.
    file.placements = {At(-12, 0, 0, 1), At(12, 0, 0, 2)};
    LoadVehicles(file);

    MapObject* own = nullptr;
    MapObject* enemy = nullptr;
    for (MapObject* object = world->GetFirstObject(); object; object = object->next)
        (object->GetPosition().x < 0 ? own : enemy) = object;
    ASSERT_TRUE(own && enemy);
    auto* vehicle = static_cast<VehicleProp*>(own->FindProp(VehiclePropFactory));
    ASSERT_NE(vehicle, nullptr);
    ASSERT_NE(vehicle->shadowMaterial, nullptr);
    EXPECT_STREQ(vehicle->shadowMaterial->name, "ShadowMat");
    // The shadow is stretched on x and z only, and keeps a scale of 1 on y.
    EXPECT_NEAR(vehicle->shadowScale.x, 9.0f, 0.01f);
    EXPECT_FLOAT_EQ(vehicle->shadowScale.y, 1.0f);
    EXPECT_NEAR(vehicle->shadowScale.z, 9.0f, 0.01f);
    EXPECT_TRUE(own->hasPreDrawProps);
    EXPECT_NE(own->FindProp(AlwaysCollidePropFactory), nullptr) << "the collision line is read for the object itself";
    auto* enemyVehicle = static_cast<EnemyVehicleProp*>(enemy->FindProp(EnemyVehiclePropFactory));
    ASSERT_NE(enemyVehicle, nullptr);
    EXPECT_EQ(enemyVehicle->shadowMaterial, nullptr);
    // The two vehicles share one count and are numbered 0 and 1, so their sum is 1 whichever of
    // them loaded first.
    EXPECT_EQ(vehicle->number + enemyVehicle->number, 1);

    LookFrom(Vector3(0, 40, -25), Vector3(0, 0, 0));
    std::vector<std::uint32_t> frame;
    // Two frames are drawn, and only the second is inspected.
    for (int i = 0; i < 2; ++i)
        frame = DrawFrame();
    // Between each object's blocks against open ground well beside it.
    const int ownCentre = Brightness(PixelAt(frame, Vector3(-12, 0, 0)));
    // Each "beside" point is 9 units away on z, where there is open ground with no block and no
    // shadow.
    const int ownBeside = Brightness(PixelAt(frame, Vector3(-12, 0, 9)));
    const int enemyCentre = Brightness(PixelAt(frame, Vector3(12, 0, 0)));
    const int enemyBeside = Brightness(PixelAt(frame, Vector3(12, 0, 9)));
    EXPECT_GT(ownBeside, 60);
    // Under the own vehicle, the centre must be below 60% of the brightness beside it. Under the
    // enemy's, it must stay above 80% of its neighbour, so a shadow there would fail the test.
    EXPECT_LT(ownCentre, ownBeside * 6 / 10) << "the shadow darkens the ground under the own vehicle";
    EXPECT_GT(enemyCentre, enemyBeside * 8 / 10) << "nothing darkens the ground under the enemy's";

    // The world's end detaches the props: the shadow's material and texture go with them.
    world.reset();
    // The vehicle list empties once the world is gone, which means the world's end detached every
    // vehicle prop.
    EXPECT_EQ(VehiclePropList().GetCount(), 0);
}

} // namespace
