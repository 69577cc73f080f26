// A level load reads each model, animation and sound file once, however many characters share
// it, and a further enemy of a model already loaded reads none of its body's files again.
#include "tests/mission/DemoLevelFixture.h"

#include "characters/body/Character.h"
#include "items/Item.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "mission/services/MissionVehicles.h"
#include "mission/loading/MapPopulation.h"
#include "mission/props/CharacterProps.h"
#include "world/World.h"
#include "tests/support/OpenCounts.h"
#include "engine/material/Material.h"
#include "engine/mesh/MeshNode.h"
#include "engine/mesh/MeshVertices.h"
#include "engine/mesh/qMesh.h"

#include <map>
#include <memory>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

bool EndsWith(const std::string& text, const char* end)
{
    const std::string tail(end);
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The files of the given kinds, with their open counts.
std::map<std::string, int> OfKinds(const std::map<std::string, int>& opens, std::initializer_list<const char*> kinds)
{
    std::map<std::string, int> kept;
    for (const auto& [file, count] : opens)
        for (const char* kind : kinds)
            if (EndsWith(file, kind))
                kept[file] = count;
    return kept;
}

// The vehicle's parts in the order of its model's wheels, the body first.
std::vector<const MeshNode*> PartsOf(const VehicleItem& vehicle)
{
    std::vector<const MeshNode*> parts{static_cast<const MeshNode*>(vehicle.body)};
    for (const VehicleWheel& wheel : vehicle.wheels)
        parts.push_back(static_cast<const MeshNode*>(wheel.part));
    return parts;
}

std::vector<std::uint8_t> CopiedBytes(const std::uint8_t* data, std::size_t size) { return {data, data + size}; }

// The parts are alike in names, the wheels' placement, bounds, vertices, indices and materials, and none of
// their prims, materials or textures is the other's.
void ExpectSameOwnParts(const VehicleItem& made, const VehicleItem& fresh, const std::string& what)
{
    const std::vector<const MeshNode*> a = PartsOf(made), b = PartsOf(fresh);
    for (std::size_t p = 0; p < a.size(); ++p) {
        SCOPED_TRACE(what + " part " + std::to_string(p));
        ASSERT_TRUE(a[p] && b[p] && a[p]->GetMesh() && b[p]->GetMesh());
        EXPECT_STREQ(a[p]->GetName(), b[p]->GetName());
        EXPECT_EQ(a[p]->scale, b[p]->scale);
        // The body stands where its vehicle was placed; the wheels where the model put them.
        if (p > 0) {
            EXPECT_EQ(a[p]->position, b[p]->position);
            for (int m = 0; m < 9; ++m)
                EXPECT_EQ(a[p]->rotation.m[m], b[p]->rotation.m[m]);
        }
        const qMesh& x = *a[p]->GetMesh();
        const qMesh& y = *b[p]->GetMesh();
        EXPECT_EQ(x.bounds.min, y.bounds.min);
        EXPECT_EQ(x.bounds.max, y.bounds.max);
        EXPECT_EQ(x.radius, y.radius);
        ASSERT_EQ(x.GetPrimCount(), y.GetPrimCount());
        for (int i = 0; i < x.GetPrimCount(); ++i) {
            D3DPrim* px = x.prims[std::size_t(i)];
            D3DPrim* py = y.prims[std::size_t(i)];
            ASSERT_NE(px, py);
            EXPECT_EQ(px->primitiveType, py->primitiveType);
            {
                MeshVertices vx(px, false), vy(py, false);
                ASSERT_EQ(vx.Count(), vy.Count());
                ASSERT_EQ(vx.Stride(), vy.Stride());
                const std::size_t size = std::size_t(vx.Count()) * std::size_t(vx.Stride());
                // The bytes, vertex colours included, are the file's as a fresh read gives them.
                EXPECT_EQ(CopiedBytes(vx.Data(), size), CopiedBytes(vy.Data(), size));
            }
            {
                MeshIndices ix(px, false), iy(py, false);
                ASSERT_EQ(ix.Count(), iy.Count());
                ASSERT_EQ(ix.Wide(), iy.Wide());
                const std::size_t size = std::size_t(ix.Count()) * (ix.Wide() ? 4 : 2);
                EXPECT_EQ(CopiedBytes(static_cast<const std::uint8_t*>(static_cast<const void*>(ix.Data())), size),
                          CopiedBytes(static_cast<const std::uint8_t*>(static_cast<const void*>(iy.Data())), size));
            }
            const Material* mx = px->material;
            const Material* my = py->material;
            ASSERT_TRUE(mx && my);
            EXPECT_NE(mx, my);
            EXPECT_STREQ(mx->name, my->name);
            EXPECT_EQ(mx->color, my->color);
            EXPECT_EQ(mx->srcBlend, my->srcBlend);
            EXPECT_EQ(mx->destBlend, my->destBlend);
            EXPECT_EQ(mx->cullFlags, my->cullFlags);
            EXPECT_EQ(mx->lightingMode, my->lightingMode);
            EXPECT_EQ(mx->colorOp[0], my->colorOp[0]);
            for (int stage = 0; stage < Material::kStages; ++stage) {
                ASSERT_EQ(mx->texture[stage] != nullptr, my->texture[stage] != nullptr) << "stage " << stage;
                if (mx->texture[stage]) {
                    EXPECT_NE(mx->texture[stage], my->texture[stage]);
                    EXPECT_EQ(mx->texture[stage]->GetWidth(), my->texture[stage]->GetWidth());
                    EXPECT_EQ(mx->texture[stage]->GetFormat(), my->texture[stage]->GetFormat());
                }
            }
        }
    }
}

// The counts are read from the kernel's notices on the data's folders, which would count the opens
// of other test programs reading the same demo data too: the folders counted are copies.
class LevelReadOnceTest : public DemoLevelTest {
protected:
    void SetUp() override
    {
        DemoLevelTest::SetUp();
        for (const char* counted : {"GameData", "Sound"}) {
            std::filesystem::remove(folder / counted);
            std::filesystem::copy(std::filesystem::path(BEXAL_DATA_DIR) / counted, folder / counted,
                                  std::filesystem::copy_options::recursive);
        }
    }
};

} // namespace

TEST_F(LevelReadOnceTest, EachModelAnimationAndSoundFileIsReadOncePerLevel)
{
    MissionState* mission = nullptr;
    // Models and animations (".gr2"), sounds, and the items' models with their reduced meshes
    // (the mounted launcher's parts are read apart from its item model, which it does not draw).
    const std::map<std::string, int> opens =
        OfKinds(OpenCountsDuring([&] { mission = Load(1); }), {".gr2", ".wav", ".q3d"});
    ASSERT_TRUE(mission->HasLoadedLevel());
    int animations = 0, sounds = 0, itemModels = 0;
    for (const auto& [file, count] : opens) {
        const bool itemModel = EndsWith(file, ".q3d") && file.rfind("GameData/Items/", 0) == 0 &&
                               file != "GameData/Items/Truck_Launcher/truck_weapon.q3d";
        if (EndsWith(file, ".q3d") && !itemModel)
            continue;
        animations += EndsWith(file, ".gr2");
        sounds += EndsWith(file, ".wav");
        itemModels += itemModel;
        EXPECT_EQ(count, 1) << file;
    }
    EXPECT_GT(animations, 20) << "the characters' models and animation sets were traced";
    EXPECT_GT(sounds, 20) << "the voices and the vehicles' sounds were traced";
    EXPECT_GT(itemModels, 5) << "the weapons' models were traced";
}

// A vehicle reads its file once (its name, model and key lines come from one read), besides the
// one read of its first line by its object's prop for the type name; the particle files of every
// vehicle's smoke and of the characters' fire come from the level's definitions, read once.
TEST_F(LevelReadOnceTest, EachVehicleReadsItsFileOnceAndTheLevelEachParticleFileOnce)
{
    MissionState* mission = nullptr;
    const std::map<std::string, int> opens = OfKinds(OpenCountsDuring([&] { mission = Load(1); }), {".txt", ".par"});
    ASSERT_TRUE(mission->HasLoadedLevel());
    ASSERT_TRUE(mission->level.vehicles);
    std::map<std::string, int> vehiclesOf;
    for (PassengerVehicleItem* vehicle : mission->level.vehicles->All())
        ++vehiclesOf[std::filesystem::path(vehicle->GetPath()).filename().string()];
    ASSERT_GE(vehiclesOf.size(), 2u) << "the demo map has vehicles of several files";
    int particleFiles = 0;
    for (const auto& [file, count] : opens) {
        if (file.rfind("GameData/Vehicles/", 0) == 0) {
            const std::string name = std::filesystem::path(file).filename().string();
            EXPECT_EQ(count, 2 * vehiclesOf[name]) << file;
        } else if (EndsWith(file, ".par") && file.rfind("GameData/", 0) == 0) {
            ++particleFiles;
            EXPECT_EQ(count, 1) << file;
        }
    }
    EXPECT_GT(particleFiles, 2) << "the tyre smoke, the exhaust and the fire were traced";
}

// Items made while the level runs take their class lines from the definition files the level
// already read: no definition file opens again, and the level's unload lets the texts go.
TEST_F(LevelReadOnceTest, ItemsOfAKindMadeInTheLevelReadNoDefinitionFileAgain)
{
    MissionState* mission = Load(1);
    ASSERT_GT(mission->level.definitionTexts.Size(), 2u) << "the squad's and the enemies' weapons read theirs";
    std::vector<std::unique_ptr<Item>> made;
    const std::map<std::string, int> opens = OfKinds(OpenCountsDuring([&] {
        for (const char* name : {"Knife", "Pistol", "M4", "Frag Grenade", "Binoculars"})
            made.emplace_back(mission->CreateItem(name));
    }), {".idf"});
    for (const std::unique_ptr<Item>& item : made)
        EXPECT_TRUE(item);
    for (const auto& [file, count] : opens)
        ADD_FAILURE() << file << " read again (" << count << ")";
    mission->UnloadLevel();
    EXPECT_EQ(mission->level.definitionTexts.Size(), 0u);
}

TEST_F(LevelReadOnceTest, ASecondEnemyOfALoadedModelReadsNoBodyFileAgain)
{
    MissionState* mission = Load(1);
    const CharacterProp* first = nullptr;
    for (MapObject* object = mission->level.world->GetFirstObject(); object && !first; object = object->next)
        for (Prop* prop : object->props)
            if (prop && prop->kind == CharacterPropFactory && static_cast<CharacterProp*>(prop)->side == CharacterProp::EnemySide)
                first = static_cast<CharacterProp*>(prop);
    ASSERT_NE(first, nullptr);
    const char* names[CharacterProp::ItemSlots] = {};
    for (int i = 0; i < first->itemCount; ++i)
        names[i] = first->itemNames[i];
    std::unique_ptr<Character> again;
    // The enemy's own AI script may be read again; its body's and its sensor's files are not.
    const std::map<std::string, int> opens = OfKinds(OpenCountsDuring([&] {
        again.reset(CreateMapEnemy(first->modelPath, first->aiScriptPath, names, first->itemCount));
    }), {".gr2", ".wav", ".q3d", ".tga", ".dds", "animoptions.txt", "animinfo.txt", "movespeeds.txt", ".sns"});
    ASSERT_TRUE(again);
    // Only the copied folders are counted: the map's own folder is shared with other test programs.
    for (const auto& [file, count] : opens)
        if (file.rfind("GameData/", 0) == 0 || file.rfind("Sound/", 0) == 0)
            ADD_FAILURE() << file << " read again (" << count << ")";
}

// The characters' own tables are read once per level: the squad takes the animation names the
// enemies' template read, and a body loading after another (the dog first, the soldiers after it)
// takes its step lengths and speeds.
TEST_F(LevelReadOnceTest, EachCharacterTableIsReadOncePerLevel)
{
    MissionState* mission = nullptr;
    const std::map<std::string, int> opens =
        OfKinds(OpenCountsDuring([&] { mission = Load(1); }), {"animinfo.txt", "movespeeds.txt", ".sns"});
    ASSERT_TRUE(mission->HasLoadedLevel());
    for (const char* file : {"GameData/Models/animinfo.txt", "GameData/Models/movespeeds.txt", "GameData/AI/playerAI.sns"})
        EXPECT_EQ(opens.count(file), 1u) << file << " was not read";
    for (const auto& [file, count] : opens)
        EXPECT_EQ(count, 1) << file;
}

// Each vehicle model is read once per level, on each load: a further vehicle of the model takes
// copies of the parts the first one prepared, alike to what a vehicle reading the file by itself
// makes, and every vehicle keeps its own meshes, materials and textures.
TEST_F(LevelReadOnceTest, EachVehicleModelIsReadOncePerLevelAndItsCopiesMatchAFreshRead)
{
    for (int load = 1; load <= 2; ++load) {
        SCOPED_TRACE("load " + std::to_string(load));
        MissionState* mission = nullptr;
        const std::map<std::string, int> opens = OfKinds(OpenCountsDuring([&] { mission = Load(1); }), {".q3d"});
        ASSERT_TRUE(mission->HasLoadedLevel());
        ASSERT_TRUE(mission->level.vehicles);
        MissionVehicles& vehicles = *mission->level.vehicles;
        EXPECT_EQ(opens.count("GameData/Vehicles/truck.q3d"), 1u);
        for (const auto& [file, count] : opens) {
            if (file.rfind("GameData/Vehicles/", 0) == 0) {
                EXPECT_EQ(count, 1) << file;
            }
        }

        std::vector<const MissionVehicles::Spawn*> trucks;
        for (const MissionVehicles::Spawn& spawn : vehicles.Spawns())
            if (spawn.current && spawn.file.find("truck.txt") != std::string::npos)
                trucks.push_back(&spawn);
        ASSERT_EQ(trucks.size(), 2u) << "the demo map has two trucks";
        // A vehicle of services without the level's record reads its model by itself.
        const MissionVehicles::DefinitionMaker noDefinitions;
        MissionVehicles apart(mission->level, mission->roster, mission->squads, mission->audio, noDefinitions);
        std::unique_ptr<PassengerVehicleItem> fresh;
        const std::map<std::string, int> freshOpens = OfKinds(OpenCountsDuring([&] {
            fresh = std::make_unique<PassengerVehicleItem>(apart, trucks[0]->file.c_str());
        }), {".q3d"});
        EXPECT_EQ(freshOpens.count("GameData/Vehicles/truck.q3d"), 1u);
        ExpectSameOwnParts(*trucks[0]->current, *fresh, "first truck");
        ExpectSameOwnParts(*trucks[1]->current, *fresh, "second truck");
        ExpectSameOwnParts(*trucks[1]->current, *trucks[0]->current, "second against first");
        fresh.reset();
        mission->UnloadLevel();
    }
}
