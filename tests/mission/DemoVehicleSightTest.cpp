// The demo map's vehicles as a player meets them: the car's placeholder stands at the car's own
// size (map objects load at a tenth of their file size, as vehicles do), every part of the car and
// the tank is painted from a texture, since loading a vehicle whitens its vertex colours, and a
// car whose respawn time comes returns to its spawn point.
#include "tests/mission/DemoLevelFixture.h"

#include "engine/material/Material.h"
#include "engine/mesh/MeshNode.h"
#include "engine/mesh/qMesh.h"
#include "items/vehicles/TankVehicleItem.h"
#include "characters/player/Player.h"
#include "mission/services/MissionVehicles.h"
#include "world/World.h"
#include "world/map/MapDescription.h"
#include "world/map/MapObject.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

TEST_F(DemoLevelTest, CarPlaceholderStandsAtTheCarsSize)
{
    MissionState* mission = Load(1);
    VehicleItem* car = NamedVehicle(mission, "Demo Car");
    ASSERT_NE(car, nullptr);
    MapObject* placeholder = car->GetLinkedObject();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_FALSE(placeholder->hidden);
    const LibraryObject* library = placeholder->GetLibraryEntry();
    ASSERT_TRUE(library && library->mesh);
    const BoundingBox stand = library->mesh->GetBoundingBox();
    const BoundingBox body = car->bodyMesh->GetBoundingBox();
    const std::pair<float, float> extents[] = {{stand.max.x - stand.min.x, body.max.x - body.min.x},
                                               {stand.max.z - stand.min.z, body.max.z - body.min.z}};
    for (const auto& [placed, driven] : extents)
        EXPECT_NEAR(placed, driven, 0.1f * driven);
    // Its wheels reach the ground it stands on.
    EXPECT_NEAR(stand.min.y, 0.0f, 0.05f);
}

TEST_F(DemoLevelTest, VehiclePartsArePaintedFromTextures)
{
    MissionState* mission = Load(1);
    auto* tank = dynamic_cast<TankVehicleItem*>(NamedVehicle(mission, "Demo Tank"));
    VehicleItem* car = NamedVehicle(mission, "Demo Car");
    ASSERT_TRUE(tank && car);
    const std::pair<const char*, qMesh*> meshes[] = {{"car body", car->bodyMesh},
                                                     {"tank body", tank->bodyMesh},
                                                     {"tank turret", tank->GetTurretPart()->GetMesh()},
                                                     {"tank gun", tank->GetGunPart()->GetMesh()}};
    for (const auto& [part, mesh] : meshes) {
        ASSERT_NE(mesh, nullptr) << part;
        const std::vector<Material*> materials = mesh->GetMaterials();
        ASSERT_FALSE(materials.empty()) << part;
        for (Material* material : materials)
            EXPECT_NE(material->texture[0], nullptr) << part;
    }
}

// A car whose respawn time has come is replaced at its spawn point by a fresh one with its object
// identifier, unless it is gone for good, not yet due, or another spawn's vehicle stands near.
TEST_F(DemoLevelTest, ADueCarComesBackAtItsSpawnPoint)
{
    struct Case {
        const char* what;
        std::uint32_t respawnTime;
        bool forGood;
        bool tankNearSpawn;
        bool back;
    };
    const Case cases[] = {
        {"no respawn time", 0, false, false, false},
        {"not yet due", 5001, false, false, false},
        {"gone for good", 4000, true, false, false},
        {"the tank stands at the spawn", 4000, false, true, false},
        {"due and clear", 5000, false, false, true},
    };
    constexpr std::uint32_t now = 5000;
    for (const Case& c : cases) {
        MissionState* mission = Load(1);
        ASSERT_NE(mission->level.vehicles, nullptr);
        MissionVehicles& vehicles = *mission->level.vehicles;
        const MissionVehicles::Spawn* carSpawn = nullptr;
        const MissionVehicles::Spawn* tankSpawn = nullptr;
        for (const MissionVehicles::Spawn& spawn : vehicles.Spawns())
            (spawn.tank ? tankSpawn : carSpawn) = &spawn;
        ASSERT_TRUE(carSpawn && tankSpawn);
        PassengerVehicleItem* old = carSpawn->current;
        const std::uint16_t id = static_cast<std::uint16_t>(old->GetID());
        const Vector3 spawnAt = carSpawn->position;
        // The wreck lies 60 units away; one soldier stands 14 units from the spawn, one 16.
        old->body->position = spawnAt + Vector3(60.0f, 0.0f, 0.0f);
        carSpawn->object->SetPosition(spawnAt.x + 60.0f, spawnAt.y, spawnAt.z);
        old->respawnTime = c.respawnTime;
        old->health = 0;
        old->destroyedForGood = c.forGood;
        if (c.tankNearSpawn)
            tankSpawn->current->body->position = spawnAt + Vector3(0.0f, 0.0f, 19.0f);
        Character* near = mission->roster.localSquad->GetMember(0);
        Character* far = mission->roster.localSquad->GetMember(1);
        ASSERT_TRUE(near && far);
        near->SetPosition(spawnAt.x + 14.0f, spawnAt.y, spawnAt.z);
        far->SetPosition(spawnAt.x - 16.0f, spawnAt.y, spawnAt.z);

        EXPECT_EQ(vehicles.RespawnDue(now), c.back ? 1 : 0) << c.what;
        PassengerVehicleItem* current = carSpawn->current;
        if (!c.back) {
            EXPECT_EQ(current, old) << c.what;
            EXPECT_GT(near->health, 0) << c.what;
        } else {
            ASSERT_NE(current, nullptr);
            // A fresh car (the old one's memory may well hold it, so its address tells nothing).
            EXPECT_GT(current->health, 0);
            EXPECT_EQ(current->GetID(), id);
            EXPECT_EQ(current->respawnTime, 0u);
            EXPECT_EQ(current->GetLinkedObject(), carSpawn->object);
            EXPECT_LT(carSpawn->object->GetPosition().DistanceSquared(spawnAt), 1e-4f);
            EXPECT_LT(std::hypot(current->body->position.x - spawnAt.x, current->body->position.z - spawnAt.z), 1e-3f);
            EXPECT_EQ(mission->level.looseItems.front(), current);
            EXPECT_EQ(std::count(mission->level.looseItems.begin(), mission->level.looseItems.end(), current), 1);
            EXPECT_LE(near->health, 0) << "crushed where the car appears";
            EXPECT_GT(far->health, 0);
            // A second call finds nothing due.
            EXPECT_EQ(vehicles.RespawnDue(now + 1), 0);
        }
        mission->UnloadLevel();
    }
}
