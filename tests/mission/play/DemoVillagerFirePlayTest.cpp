// A villager of the demo mission shot at point blank through the real program: the rounds hurt
// him as they hurt anyone, and he falls. A villager does not collide, so his position is at his
// feet, not his middle; the aim is kept on the middle of his posed body, whether he stands or
// cowers, and the crosshair's ray is checked to be on him before the first round.
#include "tests/mission/DemoProgramFixture.h"

#include "characters/neutral/Neutral.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/core/Geometry.h"
#include "engine/core/HitResult.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class DemoVillagerFirePlayTest : public DemoProgramFixture {};

// The middle of the character's posed body, in the world.
Vector3 BodyMiddle(Character& character)
{
    BoundingBox box;
    character.GetModel()->GetBoundingBox(box);
    return character.GetModel()->world.TransformPoint((box.min + box.max) * 0.5f);
}

TEST_F(DemoVillagerFirePlayTest, RoundsFiredIntoAVillagerAtPointBlankHurtAndKillHim)
{
    MissionState* mission = play.mission;
    play.Turn(45);
    // The villager by the road, south of the house.
    Neutral* villager = nullptr;
    for (Character* character : mission->level.characters)
        if (auto* neutral = dynamic_cast<Neutral*>(character); neutral && character->kind == Character::NeutralKind &&
            (!villager || std::hypot(character->position.x - 150.0f, character->position.z) <
                              std::hypot(villager->position.x - 150.0f, villager->position.z)))
            villager = neutral;
    ASSERT_NE(villager, nullptr);
    ASSERT_TRUE(mission->AreHostile(play.Leader(), villager));
    ASSERT_TRUE(play.WalkTo(villager->position.x - 8.0f, villager->position.z, true, 900, 3.0f));
    for (int i = 0; i < 20; ++i)
        play.FrameTowards(BodyMiddle(*villager), true);
    HitResult aim;
    mission->GetCenterRay(aim);
    ASSERT_EQ(mission->RayCastObjects(aim, play.Leader(), -1), villager) << "the crosshair is off the villager";

    const int before = villager->health;
    // Twenty rounds or so, one pull every ten frames, the aim kept on his body.
    for (int i = 0; i < 200 && villager->health > 0; ++i) {
        if (i % 10 < 2)
            play.PushButton(SDL_BUTTON_LEFT, i % 10 == 0);
        play.FrameTowards(BodyMiddle(*villager), true);
    }
    play.PushButton(SDL_BUTTON_LEFT, false);
    play.Turn();
    EXPECT_LT(villager->health, before);
    EXPECT_LE(villager->health, 0) << "the villager still stands with health " << villager->health;
}

} // namespace
