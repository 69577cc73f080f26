// A weapon is out of ammunition only when neither a cartridge in it nor a magazine to load is
// left; what is not a weapon is never out of it.
#include <memory>

#include "characters/level/RunningLevel.h"
#include "characters/level/WeaponQueries.h"
#include "items/WeaponItem.h"
#include "items/WeaponItemQueries.h"
#include "tests/items/body/DemoMapItemFixture.h"

namespace {

class WeaponAmmunitionQueryTest : public DemoMapItemTest {
protected:
    WeaponItemQueries ammunitionQueries;
};

} // namespace

TEST_F(WeaponAmmunitionQueryTest, OnlyAnEmptyGunWithNoMagazineLeftIsOutOfAmmunition)
{
    RunningLevel level({.weapons = &ammunitionQueries});
    struct Case {
        int cartridges, magazines;
        bool out;
    };
    const Case cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}, {30, 2, false}};
    for (const Case& c : cases) {
        std::unique_ptr<Item> item(CreateItemFromDefinition(definitions.Find("M4"), "M4"));
        auto* rifle = dynamic_cast<WeaponItem*>(item.get());
        ASSERT_NE(rifle, nullptr);
        rifle->SetCartridges(c.cartridges);
        rifle->SetMagazines(c.magazines);
        ASSERT_EQ(rifle->GetMagazines(), c.magazines);
        EXPECT_EQ(WeaponIsOutOfAmmunition(rifle), c.out) << c.cartridges << " in it, " << c.magazines << " magazines";
    }
    std::unique_ptr<Item> binoculars(CreateItemFromDefinition(definitions.Find("Binoculars"), "Binoculars"));
    ASSERT_NE(binoculars, nullptr);
    binoculars->SetMagazines(0);
    EXPECT_FALSE(WeaponIsOutOfAmmunition(binoculars.get()));
    EXPECT_FALSE(WeaponIsOutOfAmmunition(nullptr));
}
