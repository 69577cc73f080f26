// A soldier of the demo data with a rifle in his hands points it where he looks: level and ahead
// while he stands or walks looking ahead, raised as he looks up and lowered as he looks down. His
// idle and his steps leave the arms to the aim poses, which hold the rifle along the arm.
#include <cmath>
#include <memory>

#include "characters/body/AnimationController.h"
#include "engine/animation/AnimatedModel.h"
#include "tests/characters/body/DemoMapCharacterFixture.h"

namespace {

class AimPoseTest : public DemoMapCharacterTest {};

} // namespace

TEST_F(AimPoseTest, TheRifleFollowsTheViewWhileStandingAndWalking)
{
    auto made = std::make_unique<Character>();
    made->kind = Character::SquadKind;
    made->LoadAnimationInfo();
    made->LoadModel(device, "GameData/Models/Soldiers/soldier.gr2");
    const Vector3 corner = world->GetCornerPosition(32, 32);
    made->SetPosition(corner.x, world->GetTerrainHeightSmooth(corner) + made->radii.y, corner.z);
    auto* rifle = new TestItem("Rifle");
    rifle->animationSet = 0;
    made->PickUpItem(rifle, true);
    made->SelectItem(rifle);
    Character& soldier = Keep(std::move(made));

    // The rifle lies in the right hand along the direction the body faces at rest. Its direction
    // once the pose has settled at the pitch (negative looks up), in the body's own frame: the
    // hand's rest axes carry it into the hand, the hand's posed axes out again.
    AnimatedModel rest;
    rest.Load(device, "GameData/Models/Soldiers/soldier_LOD1.gr2", nullptr);
    Matrix3 restHand;
    rest.GetBoneOrientation(rest.FindBone("Bip01 R Hand"), restHand);
    const auto rifleSlope = [&soldier, &restHand](float pitch) {
        soldier.SetPitch(pitch);
        for (int frame = 0; frame < 40; ++frame)
            soldier.Update(0.02f);
        Matrix3 hand;
        soldier.GetModel()->GetBoneOrientation(soldier.GetBoneIndex(Character::RightHand), hand);
        Vector3 along;
        for (int k = 0; k < 3; ++k) {
            const float inHand = restHand(k, 2); // the forward axis (z) in the hand's rest axes
            along = along + Vector3(hand(k, 0), hand(k, 1), hand(k, 2)) * inHand;
        }
        EXPECT_GT(along.z, 0.0f) << "the rifle points ahead at pitch " << pitch;
        return along.y / std::sqrt(along.x * along.x + along.z * along.z);
    };
    for (int action : {0, 1}) {
        SCOPED_TRACE(action == 0 ? "standing" : "walking");
        soldier.StartAction(action, true);
        const float level = rifleSlope(0.0f);
        ASSERT_EQ(soldier.GetAnimation()->GetChannelAnimation(2), 13) << "the rifle's aim poses are held";
        EXPECT_LT(std::fabs(level), 0.3f) << "looking ahead the rifle is held level";
        EXPECT_GT(rifleSlope(-0.7f), level + 0.15f) << "looking up raises it";
        EXPECT_LT(rifleSlope(0.7f), level - 0.15f) << "looking down lowers it";
    }
}
