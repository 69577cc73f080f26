// The program's item registry: read once when first asked, read again after it is freed, and on a
// client that does not host, read again until the server's copies have arrived.
#include "items/ItemRegistry.h"

#include "tests/engine/filesystem/PackFileFixture.h"

#include <gtest/gtest.h>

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

} // namespace
