// A guard dog plays its own animations in every animation set: the first set loads them and the
// others take the same controls, so the dog's model holds each animation once.
#include <set>

#include "characters/body/AnimationController.h"
#include "engine/animation/AnimatedModel.h"
#include "tests/characters/body/CompanionFixture.h"

namespace {

class DogAnimationSetsTest : public CompanionTest {};

} // namespace

TEST_F(DogAnimationSetsTest, EverySetPlaysTheControlsTheFirstSetLoaded)
{
    levelFake.sets = {"Rifle", "Pistol", "Grenade"};
    Animal& dog = MakeDog();
    const AnimationController* controller = dog.GetAnimation();
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->GetSetCount(), 3);

    std::set<const AnimationControl*> loaded;
    for (int a = 0; a < controller->GetAnimationCount(); ++a)
        for (int v = 0; v < controller->GetVariationCount(0, a); ++v)
            loaded.insert(controller->GetControl(0, a, v));
    loaded.erase(nullptr);
    ASSERT_GT(loaded.size(), 3u) << "the dog's walk, run, attack and death were found";

    for (int set = 1; set < controller->GetSetCount(); ++set)
        for (int a = 0; a < controller->GetAnimationCount(); ++a) {
            SCOPED_TRACE(testing::Message() << "set " << set << ", animation " << a);
            ASSERT_EQ(controller->GetVariationCount(set, a), controller->GetVariationCount(0, a));
            for (int v = 0; v < controller->GetMaxVariations(); ++v) {
                EXPECT_EQ(controller->GetControl(set, a, v), controller->GetControl(0, a, v));
                EXPECT_EQ(controller->GetLoopCount(set, a, v), controller->GetLoopCount(0, a, v));
            }
        }
    // Each animation file once in the model's list, not once a set.
    EXPECT_EQ(dog.GetModel()->GetAnimations().size(), loaded.size());
}
