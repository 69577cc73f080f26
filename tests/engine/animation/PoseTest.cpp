/*
 * Checks the skeleton queries of AnimatedModel against the soldier file and against chain files
 * generated by the fixture. The tests cover the rest pose, bone lookup, a finished death clip, bad
 * bone indices with their error text and log line, attachment to another model's bone, binding to
 * another skeleton, a frozen pose, and a rebind after the leader's file is read afresh. Each test
 * loads its models, loads and plays any clip with zero ease-in, and calls UpdateTransform before
 * it reads bones or the bounding box. Where one model follows another, the tests update the
 * followed model first in the same frame.
 */
#include "tests/engine/animation/AnimationFixture.h"

TEST_F(AnimatedModelTest, TheSoldierAtRestHasItsBonesWhereTheyWereBuilt)
{
    AnimatedModel soldier;
    soldier.Load(device, DataPath(kSoldier).c_str(), nullptr);
    // The 29 Biped bones and the node that holds the mesh.
    ASSERT_EQ(soldier.GetBoneCount(), 30);
    // Offsets summed along each chain, in tenths of the authored units, z mirrored.
    struct Case {
        const char* bone;
        Vector3 position;
    };
    const Case cases[] = {
        {"Bip01", {0.0f, 3.2f, 0.0f}},
        {"Bip01 Head", {0.0f, 5.5f, 0.0f}},
        {"bip01 head", {0.0f, 5.5f, 0.0f}},
        {"Bip01 L UpperArm", {-0.55f, 5.2f, 0.0f}},
        {"Bip01 R Hand", {0.55f, 3.3f, 0.0f}},
        {"Bip01 R Toe0", {0.3f, 0.0f, 0.4f}},
    };
    for (const Case& c : cases) {
        const int bone = soldier.FindBone(c.bone);
        ASSERT_GE(bone, 0) << c.bone;
        Vector3 p;
        soldier.GetBonePosition(bone, p);
        ExpectNear(p, c.position);
    }
    // An unknown name gives -1 and does not throw, unlike the bad indices in
    // ABadBoneIsLoggedAndThrown.
    EXPECT_EQ(soldier.FindBone("Bip01 Tail"), -1);
    BoundingBox box;
    soldier.GetBoundingBox(box);
    EXPECT_NEAR(box.max.y, 6.15f, 1e-4f); // the top of the hat
    EXPECT_NEAR(box.min.y, 0.0f, 1e-4f);
    EXPECT_NEAR(box.max.z, 0.6f, 1e-4f); // the toes, in front
}

TEST_F(AnimatedModelTest, TheFallenSoldierLiesOnHisBack)
{
    AnimatedModel soldier;
    soldier.Load(device, DataPath(kSoldier).c_str(), nullptr);
    AnimationControl* death = soldier.LoadAnimation(DataPath("GameData/Models/LowerBody/Deaths/death01.gr2").c_str());
    ASSERT_NE(death, nullptr);
    // With one loop and no ease-in, the 2-second update below runs the 1.2-second clip past its
    // end.
    soldier.SetLoopCount(1, death);
    soldier.SetEaseInTime(0.0f, death);
    soldier.PlayAnimation(0.0f, death);
    EXPECT_NEAR(soldier.GetDuration(death), 1.2f, 1e-5f);
    soldier.UpdateTransform(2.0f);
    // The control has stopped, yet the bones read below still hold the clip's last pose.
    EXPECT_FALSE(soldier.IsPlaying(death));

    // The root dropped by 2.8 and turned by 90 degrees about x: the head, 2.3 above the root at
    // rest, now lies 2.3 behind it.
    Vector3 root, head;
    soldier.GetBonePosition(soldier.FindBone("Bip01"), root);
    soldier.GetBonePosition(soldier.FindBone("Bip01 Head"), head);
    ExpectNear(root, Vector3(0.0f, 0.4f, 0.0f));
    ExpectNear(head, Vector3(0.0f, 0.4f, -2.3f));
    Matrix3 orientation;
    soldier.GetBoneOrientation(soldier.FindBone("Bip01"), orientation);
    // Orientation rows are the bone's axes. Row 1, the up axis at rest, now points along -z while
    // row 0 stays +x, which matches a quarter turn about x.
    ExpectNear(Vector3(orientation(1, 0), orientation(1, 1), orientation(1, 2)), Vector3(0, 0, -1));
    ExpectNear(Vector3(orientation(0, 0), orientation(0, 1), orientation(0, 2)), Vector3(1, 0, 0));
    // The box follows the posed bones down to the ground.
    BoundingBox box;
    soldier.GetBoundingBox(box);
    // With the head lying at z -2.3, the box's top falls below 1.5 and its back reaches past -2.5.
    EXPECT_LT(box.max.y, 1.5f);
    EXPECT_LT(box.min.z, -2.5f);
}

TEST_F(AnimatedModelTest, ABadBoneIsLoggedAndThrown)
{
    AnimatedModel soldier;
    soldier.Load(device, DataPath(kSoldier).c_str(), nullptr);
    Vector3 p;
    Matrix3 m;
    // -1 lies below the range, 30 equals GetBoneCount() and so is one past the last index, and
    // 1000 lies far beyond it. Both queries must throw for each of them.
    for (int bone : {-1, 30, 1000}) {
        try {
            soldier.GetBonePosition(bone, p);
            // Reached only when the call returned without throwing.
            ADD_FAILURE() << bone;
        } catch (const q3DError& e) {
            EXPECT_EQ(std::string(e.GetText()), "Can't get position of bone " + std::to_string(bone));
        }
        try {
            soldier.GetBoneOrientation(bone, m);
            ADD_FAILURE() << bone;
        } catch (const q3DError& e) {
            EXPECT_EQ(std::string(e.GetText()), "Can't get orientation of bone " + std::to_string(bone));
        }
    }
    // Any line of q3D.log that contains the position message for bone 30 counts. The other
    // messages are checked only through their exceptions.
    bool logged = false;
    for (const std::string& line : ReadLines("q3D.log"))
        logged = logged || line.find("Can't get position of bone 30") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(AnimatedModelTest, AnAttachedModelIsPosedFromTheOtherModelsBone)
{
    Write("chain.gr2", ChainModel());
    Write("turn.gr2", ChainTurn(90.0f, 1.0f));
    AnimatedModel body, held;
    body.Load(device, "chain.gr2", nullptr);
    held.Load(device, "chain.gr2", nullptr);
    // attachTo and attachBone are set before the first update, so the held chain's root is placed
    // at body's bone "c".
    held.attachTo = &body;
    held.attachBone = body.FindBone("c");
    held.UpdateTransform(0.0f);
    Vector3 p;
    held.GetBonePosition(held.FindBone("c"), p);
    // At rest body's "c" is at (0, 2, 0) and the chain rises 2 more, so the held "c" lands at (0,
    // 4, 0).
    ExpectNear(p, Vector3(0, 4, 0));

    AnimationControl* turn = body.LoadAnimation("turn.gr2");
    body.SetEaseInTime(0.0f, turn);
    body.PlayAnimation(0.0f, turn);
    body.UpdateTransform(0.1f);
    // Body is updated first, so the held model reads body's turned bone in this same frame.
    held.UpdateTransform(0.1f);
    // Body's "c" sits at (-1, 1, 0) turned a quarter about z; the held chain hangs from it.
    held.GetBonePosition(held.FindBone("a"), p);
    ExpectNear(p, Vector3(-1, 1, 0));
    held.GetBonePosition(held.FindBone("c"), p);
    // The held chain's 2 units, turned a quarter about z, run along -x: from (-1, 1, 0) to (-3, 1,
    // 0).
    ExpectNear(p, Vector3(-3, 1, 0));
}

TEST_F(AnimatedModelTest, AModelBoundToAnotherSkeletonFollowsItsPose)
{
    Write("chain.gr2", ChainModel());
    Write("turn.gr2", ChainTurn(90.0f, 1.0f));
    AnimatedModel leader, follower, bystander;
    leader.Load(device, "chain.gr2", nullptr);
    follower.Load(device, "chain.gr2", nullptr);
    bystander.Load(device, "chain.gr2", nullptr);
    // Only follower is bound. Bystander, loaded from the same file, keeps its own rest pose.
    follower.BindToSkeletonOf(leader);
    AnimationControl* turn = leader.LoadAnimation("turn.gr2");
    leader.SetEaseInTime(0.0f, turn);
    leader.PlayAnimation(0.0f, turn);
    for (AnimatedModel* m : {&leader, &follower, &bystander})
        m->UpdateTransform(0.1f);

    // The box around "c" moved with the leader's pose; a node sharing the file is not rebound.
    BoundingBox box;
    follower.GetBoundingBox(box);
    // The rest box around "c" spans x from -0.1 to 0.1, as the bystander shows. Following the
    // leader's "c" at x -1, it reaches -1.1.
    EXPECT_NEAR(box.min.x, -1.1f, 1e-4f);
    bystander.GetBoundingBox(box);
    EXPECT_NEAR(box.min.x, -0.1f, 1e-4f);
    // The unturned "c" at y 2 plus the same 0.1 margin gives the top at 2.1.
    EXPECT_NEAR(box.max.y, 2.1f, 1e-4f);

    follower.drawUnmaterialed = true;
    HitResult hit;
    // A ray along +z aimed at the leader's "c" at (-1, 1) strikes the near side of the posed
    // geometry at z -0.1. hitBone gives the leader's index for "c".
    hit.origin = Vector3(-1, 1, -10);
    hit.direction = Vector3(0, 0, 1);
    ASSERT_TRUE(follower.IntersectRay(hit));
    EXPECT_EQ(follower.hitBone, leader.FindBone("c"));
    EXPECT_NEAR(hit.hitPoint.z, -0.1f, 1e-4f);
}

TEST_F(AnimatedModelTest, AFrozenPoseIgnoresTheClock)
{
    Write("chain.gr2", ChainModel());
    Write("turn.gr2", ChainTurn(90.0f, 1.0f));
    AnimatedModel model;
    model.Load(device, "chain.gr2", nullptr);
    AnimationControl* turn = model.LoadAnimation("turn.gr2");
    model.SetEaseInTime(0.0f, turn);
    model.PlayAnimation(0.0f, turn);
    model.freezePose = true;
    model.UpdateTransform(0.5f);
    Vector3 p;
    // At rest, index 2 sits at (0, 2, 0), which shows the 0.5-second update left the pose
    // untouched while frozen.
    model.GetBonePosition(2, p);
    ExpectNear(p, Vector3(0, 2, 0));
    model.freezePose = false;
    // A zero-second update after unfreezing is enough to apply the playing clip, so the bone moves
    // to its turned place (-1, 1, 0).
    model.UpdateTransform(0.0f);
    model.GetBonePosition(2, p);
    ExpectNear(p, Vector3(-1, 1, 0));
}

namespace {

// The chain under an extra root bone "r": the same names, each one place further on.
GltfScene RootedChainModel()
{
    GltfScene scene = ChainModel();
    // Every parent index moves up by one for the node inserted at the front, and "a" is made a
    // child of index 0 whatever its parent was.
    for (GltfScene::Node& node : scene.nodes)
        if (node.name == "a")
            node.parent = 0;
        else if (node.parent >= 0)
            ++node.parent;
    GltfScene::Node root;
    root.name = "r";
    // Inserting after the renumbering loop keeps the new node itself out of that loop.
    scene.nodes.insert(scene.nodes.begin(), root);
    GltfScene::Skin& skin = scene.skins.front();
    // With "r" at 0, the skin's joints list the four bones in their new order.
    skin.joints = {0, 1, 2, 3};
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // An identity inverse bind matrix is prepended for "r", so the matrices stay aligned with the
    // four joints.
    skin.inverseBindMatrices.insert(skin.inverseBindMatrices.begin(), identity, identity + 16);
    std::vector<std::uint8_t>& joints = scene.meshes.front().primitives.front().joints;
    // Each vertex's first joint index is set to 3, which is "c" in the new joint list.
    for (std::size_t j = 0; j < joints.size(); j += 4)
        joints[j] = 3;
    return scene;
}

} // namespace

TEST_F(AnimatedModelTest, ModelsOfOneFileBoundToOneSkeletonEachFollowItAndARebindFindsTheNewBones)
{
    Write("chain.gr2", ChainModel());
    Write("rooted.gr2", RootedChainModel());
    Write("turn.gr2", ChainTurn(90.0f, 1.0f));
    AnimatedModel leader, first, second;
    first.Load(device, "chain.gr2", nullptr);
    second.Load(device, "chain.gr2", nullptr);
    // The leader turns "b"; both followers are bound to it, and each must follow with its own
    // mesh bones mapped onto the leader's bones.
    const auto lead = [&](const char* when) {
        leader.Load(device, "rooted.gr2", nullptr);
        first.BindToSkeletonOf(leader);
        second.BindToSkeletonOf(leader);
        AnimationControl* turn = leader.LoadAnimation("turn.gr2");
        leader.SetEaseInTime(0.0f, turn);
        leader.PlayAnimation(0.0f, turn);
        for (AnimatedModel* m : {&leader, &first, &second})
            m->UpdateTransform(0.1f);
        for (AnimatedModel* follower : {&first, &second}) {
            BoundingBox box;
            follower->GetBoundingBox(box);
            EXPECT_NEAR(box.min.x, -1.1f, 1e-4f) << when;
            follower->drawUnmaterialed = true;
            HitResult hit;
            hit.origin = Vector3(-1, 1, -10);
            hit.direction = Vector3(0, 0, 1);
            ASSERT_TRUE(follower->IntersectRay(hit)) << when;
            EXPECT_EQ(follower->hitBone, leader.FindBone("c")) << when;
        }
    };
    lead("bound to the rooted chain");
    // If the two files kept their bones in one order, the rebind below would show nothing.
    ASSERT_NE(leader.FindBone("c"), first.FindBone("c")) << "the bones must lie in another order";
    // The leader's file is freed and read afresh with the followers' order of bones; the new
    // file may take the freed one's address.
    leader.Release();
    Write("rooted.gr2", ChainModel());
    lead("bound again after the leader's file was read afresh");
}
