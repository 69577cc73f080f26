// A weapon picked up beside one of the same name: the demo rifle, grenades and launcher each give
// their own answer to whether the magazines move, and the move stays within the carried one's room.
#include <memory>

#include "items/MagazineMerge.h"
#include "items/RPGItem.h"
#include "tests/items/body/DemoMapItemFixture.h"

namespace {

struct MergeCase {
    const char* name;
    int maxMagazines;      // both weapons' limit
    int carriedMagazines;  // -1: an unlimited supply
    int carriedCartridges;
    int pickedMagazines;
    MagazineMerge expected;
    int carriedAfter;
    int pickedAfter;
    bool reloaded;         // the carried weapon's magazine is full afterwards
};

std::unique_ptr<WeaponItem> MakeMergeWeapon(const ItemDefinitionList& definitions, const char* name)
{
    std::unique_ptr<Item> made(CreateItemFromDefinition(definitions.Find(name), name));
    auto* weapon = dynamic_cast<WeaponItem*>(made.get());
    if (weapon)
        made.release();
    return std::unique_ptr<WeaponItem>(weapon);
}

} // namespace

TEST_F(DemoMapItemTest, EachWeaponKindAnswersWhetherAPickedUpWeaponsMagazinesMerge)
{
    const MergeCase cases[] = {
        // The rifle takes what fits and refuses once full.
        {"M4", 6, 2, 10, 3, MagazineMerge::Merged, 5, 0, false},
        {"M4", 6, 4, 10, 5, MagazineMerge::Merged, 6, 3, false},
        {"M4", 6, 6, 10, 2, MagazineMerge::Full, 6, 2, false},
        // An empty magazine is reloaded from the merged ones.
        {"M4", 6, 0, 0, 2, MagazineMerge::Merged, 1, 0, true},
        // A picked-up weapon without spares still counts as taken.
        {"M4", 6, 1, 10, 0, MagazineMerge::Merged, 1, 0, false},
        // An unlimited supply is never turned into a count.
        {"M4", 6, -1, 10, 2, MagazineMerge::Full, -1, 2, false},
        // A second stack of grenades is carried beside the first, full or not.
        {"Frag Grenade", 6, 2, 1, 3, MagazineMerge::Separate, 2, 3, false},
        {"Frag Grenade", 6, 6, 1, 3, MagazineMerge::Separate, 6, 3, false},
        // A launcher merges its rockets unless it allows no spares at all.
        {"RPG", 3, 1, 1, 2, MagazineMerge::Merged, 3, 0, false},
        {"RPG", 0, 0, 1, 0, MagazineMerge::Separate, 0, 0, false},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " carried " + std::to_string(c.carriedMagazines) + " picked " +
                     std::to_string(c.pickedMagazines) + " of " + std::to_string(c.maxMagazines));
        std::unique_ptr<WeaponItem> carried = MakeMergeWeapon(definitions, c.name);
        std::unique_ptr<WeaponItem> picked = MakeMergeWeapon(definitions, c.name);
        ASSERT_NE(carried, nullptr);
        ASSERT_NE(picked, nullptr);
        for (WeaponItem* w : {carried.get(), picked.get()})
            w->maxMagazines = c.maxMagazines;
        carried->magazines = c.carriedMagazines;
        carried->cartridges = c.carriedCartridges;
        picked->magazines = c.pickedMagazines;

        EXPECT_EQ(CheckMagazineMerge(*carried, *picked), c.expected);
        EXPECT_EQ(carried->magazines, c.carriedMagazines) << "the check changes nothing";
        EXPECT_EQ(MergeMagazines(*carried, *picked), c.expected);
        EXPECT_EQ(carried->magazines, c.carriedAfter);
        EXPECT_EQ(picked->magazines, c.pickedAfter);
        EXPECT_EQ(carried->cartridges, c.reloaded ? carried->magazineCapacity : c.carriedCartridges);
    }
}
