// A character waiting for his trigger on the demo level ("inactive", "reinforce") is not in play:
// the object ray that shots, the use key and the name label go by passes through him.
#include "tests/mission/DemoLevelFixture.h"

#include "characters/body/Character.h"
#include "world/PickResult.h"

namespace {

TEST_F(DemoLevelTest, TheObjectRayPassesThroughACharacterWaitingForHisTrigger)
{
    MissionState* mission = Load(1);
    Character* leader = mission->roster.controlledCharacter;
    ASSERT_NE(leader, nullptr);
    Character* target = nullptr;
    for (Character* character : mission->level.characters)
        if (character && character != leader && character->health > 0 && !character->IsRiding() &&
            !mission->roster.FindSquadOf(character))
            target = character;
    ASSERT_NE(target, nullptr);

    // Straight down onto his middle from above his head.
    Vector3 aim;
    target->GetAimPoint(0, &aim);
    const auto cast = [&] {
        HitResult ray;
        ray.origin = aim + Vector3(0.0f, 20.0f, 0.0f);
        ray.direction = Vector3(0.0f, -1.0f, 0.0f);
        return mission->RayCastObjects(ray, leader, -1);
    };
    const int roles = target->roles;
    target->roles &= ~Character::Inactive;
    EXPECT_EQ(cast(), target);
    target->roles |= Character::Inactive;
    EXPECT_EQ(cast(), nullptr);
    target->roles = roles;
}

} // namespace
