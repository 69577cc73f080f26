// "Toggle Grenade" takes the first grenade of the grenade slots' class, else the last grenade of
// another class but the first slot's; other items and first-slot grenades are never taken.
#include "mission/input/GrenadeChoice.h"

#include "characters/objects/CarriedItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// An item of a slot class that answers whether it is a grenade.
class ClassedItem : public CarriedItem {
public:
    ClassedItem(int slotClass, bool grenade) : slotClass(slotClass), grenade(grenade) {}
    bool IsGrenade() override { return grenade; }
    int GetSlotKind() override { return slotClass; }

private:
    int slotClass;
    bool grenade;
};

struct GrenadeCase {
    const char* what;
    std::vector<std::pair<int, bool>> inventory; // slot class, grenade
    int chosen;                                  // index, -1 none
};

} // namespace

TEST(GrenadeChoiceTest, TheGrenadeSlotsClassComesFirstElseTheLastOfAnotherClass)
{
    const GrenadeCase cases[] = {
        {"a second-slot grenade before a grenade-slot one", {{1, true}, {2, true}, {1, true}}, 1},
        {"two of the grenade slots' class", {{2, true}, {2, true}}, 0},
        {"no grenade-slot grenade: the last of another class", {{1, true}, {4, true}, {0, true}}, 1},
        {"a grenade without a definition counts as another class", {{-1, true}, {0, true}}, 0},
        {"only a first-slot grenade", {{0, true}}, -1},
        {"no grenade at all", {{2, false}, {1, false}}, -1},
        {"a rifle of the grenade slots' class is no grenade", {{2, false}, {1, true}}, 1},
    };
    for (const GrenadeCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<ClassedItem>> owned;
        std::vector<CarriedItem*> inventory;
        for (const auto& [slotClass, grenade] : c.inventory) {
            owned.push_back(std::make_unique<ClassedItem>(slotClass, grenade));
            inventory.push_back(owned.back().get());
        }
        EXPECT_EQ(ChooseGrenade(inventory), c.chosen < 0 ? nullptr : inventory[std::size_t(c.chosen)]);
    }
    EXPECT_EQ(ChooseGrenade({}), nullptr);
}
