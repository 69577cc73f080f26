// The names a crosshair gives the characters it rests on.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "characters/body/Character.h"
#include "characters/objects/CarriedItem.h"
#include "characters/player/CharacterLabel.h"

namespace {

// Reports whatever controller the test sets, 2 unless changed; the case comment below reads 0 as
// this machine's human, 1 as another machine's and 2 as the computer.
class ControlledCharacter : public Character {
public:
    int GetController() override { return controller; }
    int controller = 2;
};

TEST(CharacterLabelTest, FriendlySoldiersAreNamedOrCalledFriendlyAndTheFallenMarked)
{
    struct Case {
        const char* name;
        int health;
        const char* label;
    };
    // An empty name gives "Friendly Soldier"; any health of 0 or below adds " (KIA)", so health 1
    // still shows the bare name.
    const Case cases[] = {
        {"", 100, "Friendly Soldier"},
        {"", 0, "Friendly Soldier (KIA)"},
        {"", -20, "Friendly Soldier (KIA)"},
        {"Sgt. Hale", 1, "Sgt. Hale"},
        {"Sgt. Hale", 0, "Sgt. Hale (KIA)"},
    };
    for (const Case& c : cases) {
        Character character;
        character.health = c.health;
        EXPECT_EQ(FriendlyLabel(character, c.name), c.label) << c.name << " " << c.health;
    }
}

TEST(CharacterLabelTest, ANetworkPlayerShowsWhoControlsItAndItsHealthAndSideInItsColour)
{
    struct Case {
        int controller; // 0 this machine's human, 1 another machine's, 2 the computer
        bool flag;
        int health;
        bool hostile;
        const char* text;
        float red, green, blue;
    };
    // A flag carrier's text drops the " - ": "Rook AI" rather than "Rook - AI". The colour is
    // green for a friend and red for a foe, scaled by health. The cases fit 0.4 + 0.6 ×
    // health/100, capped at 1: health 50 gives 0.7 (0.7, 0.35, 0.35), health 0 gives 0.4, and 500
    // matches 100.
    const Case cases[] = {
        {0, false, 100, false, "Rook - PC", 0.5f, 1.0f, 0.5f},
        {1, false, 50, true, "Rook - PC", 0.7f, 0.35f, 0.35f},
        {2, false, 0, false, "Rook - AI", 0.2f, 0.4f, 0.2f},
        {2, true, 100, true, "Rook AI", 1.0f, 0.5f, 0.5f},
        {1, true, 500, false, "Rook PC", 0.5f, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        // Made first, so that the character lets go of it before it goes.
        auto flag = std::make_unique<CarriedItem>();
        flag->category = CarriedItem::Flag;
        ControlledCharacter character;
        character.controller = c.controller;
        character.health = c.health;
        if (c.flag) {
            // Only the flag cases carry it. The label is read afterwards, so its text reflects the
            // carried flag.
            ASSERT_TRUE(character.PickUpItem(flag.get(), true));
        }
        const CharacterLabel label = NetworkPlayerLabel(character, "Rook", c.hostile);
        EXPECT_EQ(label.text, c.text);
        EXPECT_NEAR(label.red, c.red, 1e-5f) << c.text;
        EXPECT_NEAR(label.green, c.green, 1e-5f) << c.text;
        EXPECT_NEAR(label.blue, c.blue, 1e-5f) << c.text;
    }
}

} // namespace
