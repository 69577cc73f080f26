// The program's item registry: read once when first asked, read again after it is freed, and on a
// client that does not host, read again until the server's copies have arrived; the definitions a
// level's vehicles go by, found in any case or made for the level and gone with it.
#include "items/ItemRegistry.h"

#include "tests/engine/filesystem/PackFileFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Definition(const char* name)
{
    return std::string(name) + "\nText\n-\n1\n0\n0\n0\n0\nMelee\nUnarmed\n@\n@\n@\nN/A\n";
}

class ItemRegistryTest : public PackFileTest {};

TEST_F(ItemRegistryTest, ReadOnceUntilFreedThenReadAgain)
{
    WriteText("GameData/Items/a.idf", Definition("AK"));
    ItemRegistry registry([] { return false; });
    ASSERT_NE(registry.LoadAndFind("AK"), nullptr);

    WriteText("GameData/Items/b.idf", Definition("M4"));
    EXPECT_EQ(registry.LoadAndFind("M4"), nullptr) << "a loaded registry is not read again";
    EXPECT_EQ(registry.Count(), 1);

    registry.Free();
    EXPECT_EQ(registry.Count(), 0);
    EXPECT_EQ(registry.Find("AK"), nullptr);
    ASSERT_NE(registry.LoadAndFind("M4"), nullptr);
    EXPECT_EQ(registry.Count(), 2);
}

TEST_F(ItemRegistryTest, IndicesOutsideTheListAndEmptyNamesFindNothing)
{
    WriteText("GameData/Items/a.idf", Definition("AK"));
    ItemRegistry registry([] { return false; });
    EXPECT_EQ(registry.LoadAndFind(""), nullptr);
    EXPECT_EQ(registry.LoadAndFind(nullptr), nullptr);
    EXPECT_EQ(registry.Count(), 0) << "an empty name reads nothing";

    registry.Load();
    EXPECT_EQ(registry.Find(nullptr), nullptr);
    for (int index : {-1, 1, 1000})
        EXPECT_EQ(registry.At(index), nullptr) << index;
    ASSERT_NE(registry.At(0), nullptr);
    EXPECT_STREQ(registry.At(0)->name, "AK");
}

TEST_F(ItemRegistryTest, AClientReadsTheServersCopiesAndAsksAgainUntilTheyArrive)
{
    WriteText("GameData/Items/a.idf", Definition("Own copy"));
    bool remote = true;
    ItemRegistry registry([&remote] { return remote; });
    registry.Load();
    EXPECT_EQ(registry.Count(), 0) << "a client does not read its own files";

    WriteText("MultiTXT/GameData/Items/s.idf", Definition("Server copy"));
    ASSERT_NE(registry.LoadAndFind("Server copy"), nullptr);
    EXPECT_EQ(registry.Find("Own copy"), nullptr);

    WriteText("MultiTXT/GameData/Items/t.idf", Definition("Later copy"));
    EXPECT_EQ(registry.LoadAndFind("Later copy"), nullptr) << "once found, the copies are kept";

    remote = false;
    registry.Free();
    EXPECT_NE(registry.LoadAndFind("Own copy"), nullptr);
}

TEST_F(ItemRegistryTest, AVehicleGoesByTheDefinitionOfItsNameOrOneMadeForTheLevel)
{
    WriteText("GameData/Items/a.idf", Definition("Jeep"));
    ItemRegistry registry([] { return false; });

    // A file's definition of the name in another case serves, under its own spelling.
    const ItemDefinition& listed = registry.VehicleDefinition("JEEP");
    EXPECT_STREQ(listed.name, "Jeep");
    EXPECT_EQ(registry.Count(), 1) << "loaded first, nothing made";

    const ItemDefinition& made = registry.VehicleDefinition("Demo Car");
    EXPECT_STREQ(made.name, "Demo Car");
    EXPECT_STREQ(made.path, "Demo Car");
    EXPECT_EQ(made.kind, ItemRegistry::kLevelKind);
    EXPECT_EQ(made.restriction, 2);
    EXPECT_TRUE(made.notDroppable);
    EXPECT_STREQ(made.killMessage, "# was killed with a Demo Car by @.");
    EXPECT_STREQ(made.teamKillMessage, "# was TEAMKILLED with a Demo Car by @");
    EXPECT_STREQ(made.suicideMessage, "@ killed himself with a Demo Car.");
    EXPECT_EQ(&registry.VehicleDefinition("demo car"), registry.Find("Demo Car")) << "a second vehicle takes the first's";
    EXPECT_EQ(registry.Count(), 2);

    // A name longer than a definition's is cut to it, and found again so.
    const std::string longName(60, 'x');
    EXPECT_EQ(std::strlen(registry.VehicleDefinition(longName.c_str()).name), sizeof(ItemDefinition{}.name) - 1);
    EXPECT_EQ(&registry.VehicleDefinition(longName.c_str()), registry.Find(std::string(39, 'x').c_str()));

    // The level goes: what it made goes with it, the files' definitions stay.
    registry.RemoveLevelDefinitions();
    EXPECT_EQ(registry.Count(), 1);
    EXPECT_EQ(registry.Find("Demo Car"), nullptr);
    EXPECT_NE(registry.Find("Jeep"), nullptr);
}

TEST_F(ItemRegistryTest, WhatALevelMadeOnAClientOutlastsTheLaterReadOfTheServersCopies)
{
    bool remote = true;
    ItemRegistry registry([&remote] { return remote; });
    registry.VehicleDefinition("Demo Car");
    registry.VehicleDefinition("Truck");
    ASSERT_EQ(registry.Count(), 2) << "made before the server's copies came";

    // The copies arrive: one of them names the truck, whose file now serves.
    WriteText("MultiTXT/GameData/Items/s.idf", Definition("Rifle"));
    WriteText("MultiTXT/GameData/Items/t.idf", Definition("Truck"));
    ASSERT_NE(registry.LoadAndFind("Rifle"), nullptr);
    ASSERT_NE(registry.Find("Demo Car"), nullptr);
    EXPECT_EQ(registry.Find("Demo Car")->kind, ItemRegistry::kLevelKind);
    ASSERT_NE(registry.Find("Truck"), nullptr);
    EXPECT_STREQ(registry.Find("Truck")->keyword, "Melee");
    EXPECT_EQ(registry.Count(), 3);
}

} // namespace
