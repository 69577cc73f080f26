// Animation-only files carry just the nodes their channels animate. These tests hold every demo
// animation to the poses the same keys give when written with the whole skeleton.
#include "platform/skeleton/BasisConversion.h"
#include "platform/skeleton/ModelInstance.h"
#include "platform/skeleton/Pose.h"
#include "tests/platform/skeleton/SkeletonFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

using namespace platform::skeleton;

namespace {

// The model each folder of animation-only files animates.
struct AnimationFolder {
    // Path prefix relative to the data root; the test matches it with rfind(prefix, 0) == 0, a
    // starts-with check, and the trailing slash stops "LowerBody/" from also matching a sibling
    // folder whose name merely begins the same way.
    const char* folder;
    const char* model;
};
// Any animation-only file under a folder not listed here fails the ASSERT_NE at the call site, so
// a new folder of animations needs an entry naming the model whose skeleton it moves.
constexpr AnimationFolder kFolders[] = {
    {"GameData/Models/LowerBody/", "GameData/Models/us01_LOD1.gr2"},
    {"GameData/Models/UpperBody/", "GameData/Models/us01_LOD1.gr2"},
    {"GameData/Models/Shepard_Base/", "GameData/Models/Shepard_Base_LOD1.gr2"},
};

// The model's skeleton as plain nodes (its mesh holders too, without their meshes), with channels
// of the animation's keys on the nodes of the same names.
GltfScene WholeSkeletonScene(const Skeleton& skeleton, const Animation& animation)
{
    // Nodes are pushed in bone order, so node indices equal bone indices; this is what lets parent
    // indices carry over unchanged and lets FindBone's result serve directly as a channel's node.
    GltfScene scene;
    scene.sceneName = animation.name;
    for (const Bone& bone : skeleton.bones) {
        GltfScene::Node node;
        node.name = bone.name;
        node.parent = bone.parent;
        // Copies as many bytes as the node's float array holds straight from the rest transform,
        // so the whole scene starts from the model's rest pose bit for bit.
        std::memcpy(node.translation, &bone.rest.translation, sizeof node.translation);
        std::memcpy(node.rotation, &bone.rest.rotation, sizeof node.rotation);
        std::memcpy(node.scale, &bone.rest.scale, sizeof node.scale);
        scene.nodes.push_back(node);
    }
    GltfScene::Animation keys;
    keys.name = animation.name;
    for (const BoneTrack& track : animation.tracks) {
        // A negative index means the model has no bone of that name; the EXPECT records the
        // failure but the loop goes on, and the node < 0 check below drops that track's channels.
        const int node = skeleton.FindBone(track.boneName);
        EXPECT_GE(node, 0) << animation.name << " moves \"" << track.boneName << "\", which the model lacks";
        // Each track may key translation, rotation and scale separately; only non-empty curves
        // become channels, each under its own path name.
        const std::pair<const char*, const Curve*> curves[] = {
            {"translation", &track.translation}, {"rotation", &track.rotation}, {"scale", &track.scale}};
        for (const auto& [path, curve] : curves) {
            if (curve->Empty() || node < 0)
                continue;
            // Step curves are written as "STEP" and every other interpolation as "LINEAR"; key
            // times and values pass through unchanged.
            keys.channels.push_back({node, path, curve->interpolation == Curve::Interpolation::Step ? "STEP" : "LINEAR",
                                     curve->times, curve->values});
        }
    }
    scene.animations.push_back(keys);
    return scene;
}

// The animation's world pose on the model at each sample time, bone after bone.
std::vector<Matrix4> SampledPoses(const Skeleton& model, const Animation& animation, const std::vector<float>& times)
{
    // Start time 0 on the instance clock, so at clock t the animation is sampled at local time t.
    ModelInstance instance(model);
    EXPECT_TRUE(instance.PlayAnimation(animation, 0.0f)) << animation.name;
    std::vector<Transform> local(model.bones.size());
    WorldPose pose(model.BoneCount());
    std::vector<Matrix4> out;
    for (float time : times) {
        instance.SetClock(time);
        EXPECT_TRUE(instance.SampleAnimations(local));
        EXPECT_TRUE(BuildWorldPose(model, local, nullptr, pose));
        // Appends one matrix per bone for each sample time, so the result holds times.size() x
        // bone count matrices, grouped by time.
        out.insert(out.end(), pose.WorldMatrices().begin(), pose.WorldMatrices().end());
    }
    return out;
}

// Applies the engine basis conversion to a freshly read file, so the scenes written here are
// compared in the same basis as the model, which is converted at the call site too; a null read is
// returned without converting.
std::unique_ptr<File> ReadConverted(const std::vector<std::uint8_t>& bytes)
{
    std::unique_ptr<File> file = skeleton_test::Read(bytes);
    if (file) {
        EXPECT_TRUE(TransformFile(*file, EngineBasisConversion()));
    }
    return file;
}

} // namespace

TEST(AnimatedNodes, DemoAnimationsPoseAsWithTheWholeSkeleton)
{
    int animationFiles = 0;
    const std::filesystem::path root(BEXAL_DATA_DIR);
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().extension() == ".gr2")
            paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (const std::filesystem::path& path : paths) {
        const std::string relative = path.lexically_relative(root).generic_string();
        const std::unique_ptr<File> data = skeleton_test::Read(skeleton_test::DataFile(relative));
        ASSERT_TRUE(data) << relative;
        // Only files with no meshes and at least one animation are animation-only files; models
        // and mixed files are skipped.
        if (!data->meshes.empty() || data->animations.empty())
            continue;
        ++animationFiles;
        // Adds the file's relative path to every failure reported below in this iteration.
        SCOPED_TRACE(relative);
        const auto folder = std::find_if(std::begin(kFolders), std::end(kFolders), [&](const AnimationFolder& f) {
            return relative.rfind(f.folder, 0) == 0;
        });
        ASSERT_NE(folder, std::end(kFolders)) << "no model is known for this animation's folder";
        ASSERT_EQ(data->animations.size(), 1u);
        const Animation& animation = data->animations[0];

        // The file holds its animated nodes alone, flat.
        ASSERT_EQ(data->skeletons.size(), 1u);
        // One bone per animated track, each a root, confirms that nothing but the animated nodes
        // was stored.
        EXPECT_EQ(data->skeletons[0].bones.size(), animation.tracks.size());
        for (const Bone& bone : data->skeletons[0].bones)
            EXPECT_EQ(bone.parent, -1) << bone.name;

        // Both forms written from the same keys sample to the same bits on the model, at keys,
        // between them and past the end.
        const std::unique_ptr<File> modelFile = skeleton_test::Read(skeleton_test::DataFile(folder->model));
        ASSERT_TRUE(modelFile);
        // Built from the model's skeleton before its conversion at 132, matching the unconverted
        // keys read from the animation file.
        const GltfScene whole = WholeSkeletonScene(modelFile->skeletons[0], animation);
        const std::unique_ptr<File> wholeFile = ReadConverted(WriteGlb(whole));
        // The same scene written a second time, cut down to its animated nodes, so any difference
        // in the poses comes from the cutting alone.
        const std::unique_ptr<File> cutFile = ReadConverted(WriteGlb(AnimatedNodesOnly(whole)));
        ASSERT_TRUE(wholeFile && cutFile);
        EXPECT_TRUE(TransformFile(*modelFile, EngineBasisConversion()));
        const float d = animation.duration;
        // With d = 2 the samples are 0, 0.26, 1, 1.54, 2 and 2.62: a first key, points between
        // keys, the end and a point beyond it.
        const std::vector<float> times = {0.0f, d * 0.13f, d * 0.5f, d * 0.77f, d, d * 1.31f};
        const std::vector<Matrix4> expected = SampledPoses(modelFile->skeletons[0], wholeFile->animations[0], times);
        const std::vector<Matrix4> actual = SampledPoses(modelFile->skeletons[0], cutFile->animations[0], times);
        ASSERT_EQ(actual.size(), expected.size());
        // A byte comparison demands identical bits, not merely close values.
        EXPECT_EQ(std::memcmp(actual.data(), expected.data(), actual.size() * sizeof(Matrix4)), 0);
    }
    // Guards against passing vacuously when the data folder is empty or has moved.
    EXPECT_GE(animationFiles, 80);
}

TEST(AnimatedNodes, KeepsAnimatedNodesInOrderAsRoots)
{
    GltfScene scene = skeleton_test::Chain();
    // Gives c a non-rest rotation of 30 degrees about z so the byte checks below can tell its
    // transform was carried over.
    skeleton_test::AxisAngle(0, 0, 1, 30, scene.nodes[2].rotation);
    // The channel on c comes before the one on a; the cut keeps nodes in scene order (a, then c)
    // and remaps each channel, c to 1 and a to 0.
    scene.animations.push_back({"bend", {skeleton_test::Keys(2, "rotation", {0, 1}, {0, 0, 0, 1, 0, 0, 1, 0}),
                                         skeleton_test::Keys(0, "translation", {0, 1}, {0, 0, 0, 0, 2, 0})}});
    const GltfScene cut = AnimatedNodesOnly(scene);
    ASSERT_EQ(cut.nodes.size(), 2u);
    EXPECT_EQ(cut.nodes[0].name, "a");
    EXPECT_EQ(cut.nodes[1].name, "c");
    // c's parent b is not animated, so it is dropped and c becomes a root.
    EXPECT_EQ(cut.nodes[1].parent, -1);
    EXPECT_EQ(std::memcmp(cut.nodes[1].translation, scene.nodes[2].translation, sizeof cut.nodes[1].translation), 0);
    EXPECT_EQ(std::memcmp(cut.nodes[1].rotation, scene.nodes[2].rotation, sizeof cut.nodes[1].rotation), 0);
    EXPECT_EQ(cut.animations[0].channels[0].node, 1);
    EXPECT_EQ(cut.animations[0].channels[1].node, 0);

    // Only an animation-only scene with channels on its own, named nodes can be cut down.
    GltfScene stray = scene;
    // Node 3 is not one of the scene's nodes.
    stray.animations[0].channels[0].node = 3;
    GltfScene withMesh = scene;
    withMesh.meshes.push_back({"m", {}});
    GltfScene unnamed = scene;
    // The cut keys nodes by name, so a nameless animated node is refused.
    unnamed.nodes[2].name.clear();
    for (const GltfScene* refused : {&stray, &withMesh, &unnamed})
        EXPECT_THROW(AnimatedNodesOnly(*refused), std::invalid_argument);
}
