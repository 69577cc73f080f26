// The demo map's vehicles as a player sees them: the car's placeholder stands at the car's own
// size (map objects load at a tenth of their file size, as vehicles do), and every part of the car
// and the tank is painted from a texture, since loading a vehicle whitens its vertex colours.
#include "tests/mission/DemoLevelFixture.h"

#include "engine/material/Material.h"
#include "engine/mesh/MeshNode.h"
#include "engine/mesh/qMesh.h"
#include "items/vehicles/TankVehicleItem.h"
#include "world/World.h"
#include "world/map/MapDescription.h"
#include "world/map/MapObject.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

VehicleItem* NamedVehicle(MissionState* mission, const char* name)
{
    for (CarriedItem* item : mission->level.looseItems)
        if (std::strcmp(item->name, name) == 0)
            return dynamic_cast<VehicleItem*>(item);
    return nullptr;
}

} // namespace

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
