#include <cstring>
#include <map>
#include <string>

#include "engine/mesh/qMesh.h"
#include "renderer/Device.h"
#include "tests/support/OpenCounts.h"
#include "tests/world/WorldFixture.h"
#include "world/environment/Sky.h"
#include "world/map/MapObject.h"
#include "world/props/CollisionProps.h"

namespace {

using ModelReadOnceTest = WorldTest;

int VertexCount(const qMesh& mesh)
{
    int count = 0;
    for (D3DPrim* prim : mesh.prims)
        count += prim->GetVertexCount(true);
    return count;
}

} // namespace

TEST_F(ModelReadOnceTest, ModelFilesAreReadOnceAndEachDomeHoldsItsOwnMesh)
{
    // Every lighting set of the map names the same dome file; a library model is opened once too,
    // found in the object folder.
    std::map<std::string, int> opens = OpenCountsDuring([&] { Load(Terrain()); });
    ASSERT_NE(world->sky, nullptr);
    EXPECT_EQ(opens["Maps/Sky/skydome.q3d"], 1);
    EXPECT_EQ(opens["Maps/tWorld/box.q3d"], 1);
    const Sky& sky = *world->sky;
    ASSERT_NE(sky.domes[0], nullptr);
    ASSERT_NE(sky.domes[0]->GetMesh(), nullptr);
    const qMesh& first = *sky.domes[0]->GetMesh();
    for (int set = 1; set < 5; ++set) {
        ASSERT_NE(sky.domes[set], nullptr) << set;
        const qMesh* mesh = sky.domes[set]->GetMesh();
        ASSERT_NE(mesh, nullptr) << set;
        EXPECT_NE(mesh, &first) << set;
        EXPECT_EQ(mesh->GetPrimCount(), first.GetPrimCount()) << set;
        EXPECT_EQ(VertexCount(*mesh), VertexCount(first)) << set;
        EXPECT_NE(mesh->prims[0], first.prims[0]) << set;
        EXPECT_NE(mesh->prims[0]->material, first.prims[0]->material) << set;
        EXPECT_EQ(mesh->prims[0]->material->lightingMode, 0) << set;
        EXPECT_EQ(mesh->prims[0]->material->srcBlend, first.prims[0]->material->srcBlend) << set;
        EXPECT_EQ(sky.domes[set]->scale, sky.domes[0]->scale) << set;
        EXPECT_STREQ(sky.domes[set]->GetName(), sky.domes[0]->GetName()) << set;
    }
}

TEST_F(ModelReadOnceTest, ACollisionModelIsALibraryEntrysMeshAndAnyOtherNameRejectsItsObject)
{
    // Two objects of the box take the box itself as their collision model; a collision model no
    // library entry has is not read as a file: its object is left out.
    MapFile file = Terrain();
    file.entries[0].propTexts = {"colmesh box.q3d", "", "", "", ""};
    file.entries.push_back({"box.q3d", "other", {}, 0, 0});
    file.entries[1].propTexts = {"colmesh box2.q3d", "", "", "", ""};
    file.placements = {At(5, 0, 5), At(25, 0, 25), At(45, 0, 45, 1)};
    std::map<std::string, int> opens = OpenCountsDuring([&] { Load(file); });
    EXPECT_EQ(opens["Maps/tWorld/box.q3d"], 1);
    EXPECT_EQ(opens["Maps/tWorld/box2.q3d"], 0);
    const qMesh* box = world->GetLibraryObject(0)->mesh;
    ASSERT_NE(box, nullptr);
    int objects = 0;
    for (MapObject* object = world->GetFirstObject(); object; object = object->next, ++objects) {
        EXPECT_EQ(object->GetLibraryEntry(), world->GetLibraryObject(0));
        const auto* colmesh = static_cast<ColMeshProp*>(object->FindProp(ColMeshPropFactory));
        ASSERT_NE(colmesh, nullptr);
        EXPECT_EQ(colmesh->mesh, box);
    }
    EXPECT_EQ(objects, 2);
    // The objects go before the library's meshes; each mesh is freed once.
    world->Unload();
}
