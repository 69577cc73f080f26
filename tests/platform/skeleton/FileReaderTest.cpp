/*
 * Tests the skeleton file reader from end to end. Game files are read and converted to the
 * engine's basis, then checked for bone order, rest positions, skin weights, face winding,
 * materials, boxes and how their animations bind to the soldier skeleton. Other tests build glTF
 * scenes in memory, write them with WriteGlb or PackGlb, read them back, and check shared key
 * accessors, left-out default values and normals made from faces. The basis-conversion tests check
 * that converting and posing can be done in either order, that rotation and scale keys follow the
 * new axes, and that axes which are not a scaled rotation are refused. The last test reads files
 * on four threads and compares each result with a read done on one thread.
 */
#include "platform/skeleton/BasisConversion.h"
#include "platform/skeleton/FileReader.h"
#include "platform/skeleton/ModelInstance.h"
#include "platform/skeleton/Pose.h"
#include "tests/platform/skeleton/SkeletonFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace platform::skeleton;
using skeleton_test::DataFile;
using skeleton_test::Read;

namespace {

// Each axis is checked on its own against the same tolerance, so a vector that is off by just
// under the tolerance on every axis still passes.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// If the read fails, the null pointer is returned without being converted, so the caller's
// ASSERT_TRUE reports the failure. A failed conversion is only recorded as an EXPECT failure, and
// the file is still returned.
std::unique_ptr<File> ReadConverted(const std::string& path)
{
    std::unique_ptr<File> file = Read(DataFile(path));
    if (file) {
        EXPECT_TRUE(TransformFile(*file, EngineBasisConversion()));
    }
    return file;
}

// Composes the rest pose into world space and returns the bone's world translation. The index is
// used as given, so callers pass one that FindBone has found.
Vector3 RestWorldPosition(const Skeleton& skeleton, int bone)
{
    std::vector<Transform> local(skeleton.bones.size());
    BuildRestPose(skeleton, local);
    WorldPose world(skeleton.BoneCount());
    BuildWorldPose(skeleton, local, nullptr, world);
    return world.BoneMatrix(bone)->GetTranslation();
}

} // namespace

// The soldier is read in its engine-basis form, so every height and offset below is in engine
// units.
TEST(SkeletonFile, SoldierLoadsAsOneSkinnedModelInEngineUnits)
{
    std::unique_ptr<File> file = ReadConverted("GameData/Models/us01_LOD1.gr2");
    ASSERT_TRUE(file);
    ASSERT_EQ(file->models.size(), 1u);
    const Model& model = file->models[0];
    // model.skeleton is an index into the file's skeletons, and model.meshes holds indices into
    // file->meshes.
    const Skeleton& skeleton = file->skeletons[static_cast<std::size_t>(model.skeleton)];
    // The 29 Biped bones the characters look up, plus the node that holds the mesh.
    EXPECT_EQ(skeleton.BoneCount(), 30);
    // The names are given in mixed case, so FindBone has to match them whatever their case.
    // "a-hat" shows that a name the skeleton lacks gives -1.
    for (const char* name : {"Bip01 Head", "bip01 l foot", "BIP01 R TOE0", "v-hat", "Bip01 Spine3", "Bip01 R Finger11"})
        EXPECT_GE(skeleton.FindBone(name), 0) << name;
    EXPECT_EQ(skeleton.FindBone("a-hat"), -1);
    // A parent always comes before its children, so a pass in index order meets each parent first.
    // A root's parent index, being below zero, passes too.
    for (std::size_t b = 0; b < skeleton.bones.size(); ++b)
        EXPECT_LT(skeleton.bones[b].parent, static_cast<int>(b));

    // Six units tall, facing +z: head joint at 5.5, right hand at +x, toes ahead of the feet.
    ExpectNear(RestWorldPosition(skeleton, skeleton.FindBone("Bip01 Head")), Vector3(0, 5.5f, 0));
    // In the engine basis the right hand lies on +x and the toes reach forward along +z. The left
    // toe sits at x -0.3, on the ground, 0.4 ahead.
    ExpectNear(RestWorldPosition(skeleton, skeleton.FindBone("Bip01 R Hand")), Vector3(0.55f, 3.3f, 0));
    ExpectNear(RestWorldPosition(skeleton, skeleton.FindBone("Bip01 L Toe0")), Vector3(-0.3f, 0.0f, 0.4f));

    ASSERT_EQ(model.meshes.size(), 1u);
    const Mesh& mesh = file->meshes[static_cast<std::size_t>(model.meshes[0])];
    EXPECT_FALSE(mesh.rigid);
    // The mesh has 29 bones against the skeleton's 30, since the node that holds the mesh does not
    // skin it.
    EXPECT_EQ(mesh.bones.size(), 29u);
    // That is 600 vertices and 300 triangles.
    EXPECT_EQ(mesh.VertexCount(), 25 * 24);
    EXPECT_EQ(mesh.TriangleCount(), 25 * 12);
    ASSERT_EQ(mesh.groups.size(), 1u);
    ASSERT_EQ(mesh.groups[0].material, 0);
    EXPECT_EQ(file->materials[0].name, "us01");
    ASSERT_EQ(file->materials[0].colourTexture, 0);
    EXPECT_EQ(file->textures[0].fileName, "us01.tga");
    // Each vertex's four weights sum to one, and the first is at least the second. No vertex goes
    // below the ground or above 6.15 units.
    for (const MeshVertex& v : mesh.vertices) {
        EXPECT_NEAR(v.weights[0] + v.weights[1] + v.weights[2] + v.weights[3], 1.0f, 1e-6f);
        EXPECT_GE(v.weights[0], v.weights[1]);
        EXPECT_GE(v.position.y, -1e-6f);
        EXPECT_LE(v.position.y, 6.15f + 1e-5f);
    }
    // Clockwise faces seen from outside: (b - a) x (c - a) points out, along the vertex normals.
    for (int t = 0; t < mesh.TriangleCount(); ++t) {
        const MeshVertex& a = mesh.vertices[mesh.indices[static_cast<std::size_t>(3 * t)]];
        const MeshVertex& b = mesh.vertices[mesh.indices[static_cast<std::size_t>(3 * t + 1)]];
        const MeshVertex& c = mesh.vertices[mesh.indices[static_cast<std::size_t>(3 * t + 2)]];
        EXPECT_GT(Dot(Cross(b.position - a.position, c.position - a.position), a.normal), 0.0f) << "triangle " << t;
    }
    // The head box spans 0.6 units of height above the head joint, in the head bone's space.
    const MeshBone& head = mesh.bones[static_cast<std::size_t>(skeleton.FindBone("Bip01 Head"))];
    EXPECT_EQ(head.name, "Bip01 Head");
    // In the head bone's space the box runs from 0 to 0.6 in y, and from -0.25 to 0.3 in z, so it
    // reaches further forward than back.
    ExpectNear(head.boxMin, Vector3(-0.25f, 0.0f, -0.25f));
    ExpectNear(head.boxMax, Vector3(0.25f, 0.6f, 0.3f));
}

// Bone count and names agree index by index, so a bone index means the same bone at both levels of
// detail. The coarse level only has fewer vertices.
TEST(SkeletonFile, CoarseLevelOfDetailSharesTheSkeleton)
{
    std::unique_ptr<File> fine = ReadConverted("GameData/Models/us01_LOD1.gr2");
    std::unique_ptr<File> coarse = ReadConverted("GameData/Models/us01_LOD2.gr2");
    ASSERT_TRUE(fine && coarse);
    ASSERT_EQ(fine->skeletons[0].BoneCount(), coarse->skeletons[0].BoneCount());
    for (int b = 0; b < fine->skeletons[0].BoneCount(); ++b)
        EXPECT_EQ(fine->skeletons[0].bones[static_cast<std::size_t>(b)].name, coarse->skeletons[0].bones[static_cast<std::size_t>(b)].name);
    EXPECT_LT(coarse->meshes[0].VertexCount(), fine->meshes[0].VertexCount());
}

TEST(SkeletonFile, EverySoldierBodyJoinsItsHipsToItsHeadAtEveryLevelOfDetail)
{
    // The boxes of the hips, spine, neck and head, each by the bone that mainly carries it, stack
    // without a gap from the hips (3.2 units up, engine units) to the head joint (5.5 up).
    const char* const chain[] = {"Bip01 Pelvis", "Bip01 Spine", "Bip01 Spine1", "Bip01 Spine2",
                                 "Bip01 Spine3", "Bip01 Neck",  "Bip01 Head"};
    const char* const bodies[] = {"GameData/Models/us01_LOD1.gr2",       "GameData/Models/us01_LOD2.gr2",
                                  "GameData/Models/enemy_LOD1.gr2",      "GameData/Models/enemy_LOD2.gr2",
                                  "GameData/Models/enemy_LOD3.gr2",      "GameData/Models/Soldiers/soldier_LOD1.gr2",
                                  "GameData/Models/Soldiers/soldier_LOD2.gr2", "GameData/Models/Soldiers/soldier_LOD3.gr2"};
    for (const char* path : bodies) {
        SCOPED_TRACE(path);
        std::unique_ptr<File> file = ReadConverted(path);
        ASSERT_TRUE(file);
        ASSERT_EQ(file->models.size(), 1u);
        // Each span runs from the lowest to the highest vertex height among the vertices a chain
        // bone carries.
        std::vector<std::pair<float, float>> spans; // lowest and highest vertex of each chain bone
        for (const char* bone : chain) {
            std::pair<float, float> span{1e9f, -1e9f};
            for (int m : file->models[0].meshes) {
                const Mesh& mesh = file->meshes[static_cast<std::size_t>(m)];
                for (const MeshVertex& v : mesh.vertices)
                    if (v.bones[0] < mesh.bones.size() && mesh.bones[v.bones[0]].name == bone) {
                        span.first = std::min(span.first, v.position.y);
                        span.second = std::max(span.second, v.position.y);
                    }
            }
            // A chain bone that carries no vertex keeps its starting span of 1e9 to -1e9, so it is
            // dropped instead of breaking the stacking check.
            if (span.first <= span.second)
                spans.push_back(span);
        }
        // Sorting the pairs orders the spans by their lowest point. Each span must then start at
        // or below the highest point reached so far. For example, after spans (3.1, 3.8) and (3.7,
        // 4.5) have reached 4.5, a span starting at 4.6 reports a gap from 4.5 to 4.6.
        std::sort(spans.begin(), spans.end());
        ASSERT_FALSE(spans.empty());
        // The lowest span must reach down to the hips, and the highest point reached must get up
        // to the head joint. Both checks allow 1e-4 of slack.
        EXPECT_LE(spans.front().first, 3.2f + 1e-4f);
        float reached = spans.front().second;
        for (const auto& [low, high] : spans) {
            EXPECT_LE(low, reached + 1e-4f) << "a gap from " << reached << " to " << low;
            reached = std::max(reached, high);
        }
        EXPECT_GE(reached, 5.5f);
    }
}

// The prop has three bones and three rigid meshes, each with a single bone.
TEST(SkeletonFile, RigidPropHasThreeMeshesTwoMaterialsAndItsAnimation)
{
    std::unique_ptr<File> file = ReadConverted("GameData/Models/Props/radar.gr2");
    ASSERT_TRUE(file);
    ASSERT_EQ(file->models.size(), 1u);
    const Model& model = file->models[0];
    const Skeleton& skeleton = file->skeletons[0];
    EXPECT_EQ(skeleton.BoneCount(), 3);
    ASSERT_EQ(model.meshes.size(), 3u);
    for (int m : model.meshes) {
        const Mesh& mesh = file->meshes[static_cast<std::size_t>(m)];
        EXPECT_TRUE(mesh.rigid);
        ASSERT_EQ(mesh.bones.size(), 1u);
        // Mesh m binds to skeleton bone m.
        EXPECT_EQ(skeleton.FindBone(mesh.bones[0].name), m);
    }
    // The dish's second group starts at triangle 12 and uses material 1, which has no colour
    // texture, shown by -1.
    const Mesh& dish = file->meshes[2];
    ASSERT_EQ(dish.groups.size(), 2u);
    EXPECT_EQ(dish.groups[0].material, 0);
    EXPECT_EQ(dish.groups[1].material, 1);
    EXPECT_EQ(dish.groups[1].firstTriangle, 12);
    EXPECT_EQ(file->materials[0].colourTexture, 0);
    EXPECT_EQ(file->materials[1].colourTexture, -1);
    EXPECT_EQ(file->textures[0].fileName, "radar.tga");

    // Rigid vertices are kept in model space: the mast's top sits 3 units up.
    float top = -1.0f;
    // The mast's top is found as the highest vertex of mesh 1. It is compared with its box, whose
    // y runs from 0 to 2.
    for (const MeshVertex& v : file->meshes[1].vertices)
        top = std::max(top, v.position.y);
    EXPECT_NEAR(top, 3.0f, 1e-5f);
    // ...and its box stays in the mast bone's own space.
    ExpectNear(file->meshes[1].bones[0].boxMin, Vector3(-0.1f, 0.0f, -0.1f));
    ExpectNear(file->meshes[1].bones[0].boxMax, Vector3(0.1f, 2.0f, 0.1f));

    ASSERT_EQ(file->animations.size(), 1u);
    EXPECT_EQ(file->animations[0].name, "spin");
    // The prop's one animation lasts 4 units of time and has a track found under the name "MAST".
    EXPECT_FLOAT_EQ(file->animations[0].duration, 4.0f);
    EXPECT_GE(file->animations[0].FindTrack("MAST"), 0);
}

// Each file holds one animation whose tracks all name bones of the soldier skeleton. movesLegs
// says whether it carries a track for the left thigh; the rifle clips and the idle do not. Each
// animation must start playing on an instance of that skeleton.
TEST(SkeletonFile, EveryAnimationOfTheSoldierBindsToItsSkeleton)
{
    std::unique_ptr<File> soldier = ReadConverted("GameData/Models/us01_LOD1.gr2");
    ASSERT_TRUE(soldier);
    const struct {
        const char* path;
        bool movesLegs;
    } animations[] = {
        {"GameData/Models/LowerBody/idle01.gr2", false},
        {"GameData/Models/LowerBody/walk01.gr2", true},
        {"GameData/Models/LowerBody/run01.gr2", true},
        {"GameData/Models/LowerBody/crouch01.gr2", true},
        {"GameData/Models/LowerBody/prone01.gr2", true},
        {"GameData/Models/LowerBody/squad_screen_01.gr2", false},
        {"GameData/Models/LowerBody/Deaths/death01.gr2", true},
        {"GameData/Models/UpperBody/Rifle/aim01.gr2", false},
        {"GameData/Models/UpperBody/Rifle/fire01.gr2", false},
        {"GameData/Models/UpperBody/Rifle/reload01.gr2", false},
        {"GameData/Models/UpperBody/Rifle/throw01.gr2", false},
    };
    for (const auto& a : animations) {
        std::unique_ptr<File> file = ReadConverted(a.path);
        ASSERT_TRUE(file) << a.path;
        ASSERT_EQ(file->animations.size(), 1u) << a.path;
        const Animation& animation = file->animations[0];
        EXPECT_GT(animation.duration, 0.0f) << a.path;
        for (const BoneTrack& track : animation.tracks)
            EXPECT_GE(soldier->skeletons[0].FindBone(track.boneName), 0) << a.path << " " << track.boneName;
        EXPECT_EQ(animation.FindTrack("Bip01 L Thigh") >= 0, a.movesLegs) << a.path;
        ModelInstance instance(soldier->skeletons[0]);
        EXPECT_NE(instance.PlayAnimation(animation, 0.0f), nullptr) << a.path;
    }
}

TEST(SkeletonFile, WriterRoundTripKeepsNodesVerticesAndKeys)
{
    // The Chain fixture's three nodes read back as bones "a", "b" and "c". The node edits below
    // give each one a non-default rest value to look for.
    GltfScene scene = skeleton_test::Chain();
    scene.nodes[1].translation[2] = -2.5f;
    // A 30 degree turn about z is stored as a quaternion of half the angle, so its z component is
    // sin 15°, about 0.2588, as checked below.
    skeleton_test::AxisAngle(0, 0, 1, 30, scene.nodes[1].rotation);
    scene.nodes[2].scale[0] = 2.0f;
    GltfScene::Primitive p;
    // Four corners, (0,0,0), (1,0,0), (0,1,0) and (0,0,1), make up two triangles. Because a node
    // holds the mesh and there is no skin, the mesh reads back as rigid.
    p.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    p.uvs = {0, 0, 1, 0, 0, 1, 1, 1};
    p.indices = {0, 1, 2, 0, 2, 3};
    scene.meshes.push_back({"tri", {p}});
    scene.nodes[0].mesh = 0;
    // Node c's translation is keyed at 0 and 0.5, so the animation lasts 0.5.
    scene.animations.push_back({"move", {skeleton_test::Keys(2, "translation", {0.0f, 0.5f}, {0, 1, 0, 0, 2, 0})}});

    std::unique_ptr<File> file = Read(WriteGlb(scene));
    ASSERT_TRUE(file);
    const Skeleton& s = file->skeletons[0];
    ASSERT_EQ(s.BoneCount(), 3);
    EXPECT_EQ(s.bones[1].parent, 0);
    EXPECT_FLOAT_EQ(s.bones[1].rest.translation.z, -2.5f);
    EXPECT_NEAR(s.bones[1].rest.rotation.z, std::sin(15.0 * 3.14159265358979 / 180.0), 1e-6);
    EXPECT_FLOAT_EQ(s.bones[2].rest.scale.x, 2.0f);
    const Mesh& mesh = file->meshes[0];
    EXPECT_TRUE(mesh.rigid);
    ASSERT_EQ(mesh.VertexCount(), 4);
    EXPECT_FLOAT_EQ(mesh.vertices[3].position.z, 1.0f);
    EXPECT_FLOAT_EQ(mesh.vertices[3].u, 1.0f);
    // A file without normals gets them from its faces.
    EXPECT_NEAR(mesh.vertices[1].normal.z, 1.0f, 1e-6f);
    EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    ASSERT_EQ(file->animations.size(), 1u);
    EXPECT_FLOAT_EQ(file->animations[0].duration, 0.5f);
    EXPECT_EQ(file->animations[0].tracks[0].boneName, "c");
    // The track animates only translation, yet its constant scale is 2, the rest scale set on node
    // c.
    EXPECT_FLOAT_EQ(file->animations[0].tracks[0].constant.scale.x, 2.0f);
}

// Channels keyed at the same times share one accessor of them, and all keys share one buffer
// view; each channel still reads back its own times, values and interpolation.
TEST(SkeletonFile, WriterSharingKeyTimesAndViewsKeepsEachChannel)
{
    // The rotation and translation channels are both keyed at 0 and 0.5, so they can share one
    // accessor of times. The scale channel has its own three STEP keys, and the animation lasts 2,
    // its latest key.
    GltfScene scene = skeleton_test::Chain();
    float q[4];
    skeleton_test::AxisAngle(1, 0, 0, 40, q);
    scene.animations.push_back(
        {"walk",
         {skeleton_test::Keys(1, "rotation", {0.0f, 0.5f}, {0, 0, 0, 1, q[0], q[1], q[2], q[3]}),
          skeleton_test::Keys(2, "translation", {0.0f, 0.5f}, {0, 1, 0, 0, 3, 0}),
          skeleton_test::Keys(0, "scale", {0.0f, 1.0f, 2.0f}, {1, 1, 1, 2, 2, 2, 1, 1, 1}, "STEP")}});
    // "nod" is keyed at the same times as "walk", and must still read back its own values.
    scene.animations.push_back({"nod", {skeleton_test::Keys(1, "translation", {0.0f, 0.5f}, {0, 1, 0, 0, 2, 0})}});

    std::unique_ptr<File> file = Read(WriteGlb(scene));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->animations.size(), 2u);
    const Animation& walk = file->animations[0];
    ASSERT_EQ(walk.tracks.size(), 3u);
    EXPECT_FLOAT_EQ(walk.duration, 2.0f);
    const Curve& turn = walk.tracks[0].rotation;
    EXPECT_EQ(walk.tracks[0].boneName, "b");
    EXPECT_EQ(turn.times, (std::vector<float>{0.0f, 0.5f}));
    ASSERT_EQ(turn.values.size(), 8u);
    // Values 4 to 7 are the second rotation key, the 40 degree turn about x.
    EXPECT_NEAR(turn.values[4], q[0], 1e-6f);
    EXPECT_NEAR(turn.values[7], q[3], 1e-6f);
    EXPECT_EQ(turn.interpolation, Curve::Interpolation::Linear);
    EXPECT_EQ(walk.tracks[1].boneName, "c");
    EXPECT_EQ(walk.tracks[1].translation.times, (std::vector<float>{0.0f, 0.5f}));
    EXPECT_EQ(walk.tracks[1].translation.values, (std::vector<float>{0, 1, 0, 0, 3, 0}));
    EXPECT_EQ(walk.tracks[2].boneName, "a");
    EXPECT_EQ(walk.tracks[2].scale.interpolation, Curve::Interpolation::Step);
    EXPECT_EQ(walk.tracks[2].scale.times, (std::vector<float>{0.0f, 1.0f, 2.0f}));
    EXPECT_EQ(walk.tracks[2].scale.values, (std::vector<float>{1, 1, 1, 2, 2, 2, 1, 1, 1}));
    ASSERT_EQ(file->animations[1].tracks.size(), 1u);
    EXPECT_EQ(file->animations[1].tracks[0].translation.times, (std::vector<float>{0.0f, 0.5f}));
    EXPECT_EQ(file->animations[1].tracks[0].translation.values, (std::vector<float>{0, 1, 0, 0, 2, 0}));
}

// A root and an arm at rest, the arm turned by one rotation channel and carrying a rigid
// triangle; every value glTF lets a file leave out is either written with its default or left out.
std::vector<std::uint8_t> DefaultsDocument(bool placements, bool interpolation, bool mode, bool scene)
{
    const std::string rest = placements ? R"(,"translation":[0,0,0],"rotation":[0,0,0,1],"scale":[1,1,1])" : "";
    // The arm's translation of 2 in y is not a default, so it is written in every case.
    const std::string armRest = placements ? R"(,"translation":[0,2,0],"rotation":[0,0,0,1],"scale":[1,1,1])"
                                           : R"(,"translation":[0,2,0])";
    // Without "scene", the reader must still take the document's only scene.
    std::string json = R"({"asset":{"version":"2.0"})" + std::string(scene ? R"(,"scene":0)" : "") +
                       R"(,"scenes":[{"name":"s","nodes":[0]}],"nodes":[{"name":"root")" + rest +
                       R"(,"children":[1]},{"name":"arm")" + armRest + R"(,"mesh":0}],)" +
                       R"("meshes":[{"primitives":[{"attributes":{"POSITION":2})" + (mode ? R"(,"mode":4)" : "") +
                       R"(}]}],"animations":[{"name":"wave","samplers":[{"input":0,"output":1)" +
                       (interpolation ? R"(,"interpolation":"LINEAR")" : "") +
                       R"(}],"channels":[{"sampler":0,"target":{"node":1,"path":"rotation"}}]}],"accessors":[)"
                       R"({"bufferView":0,"componentType":5126,"count":2,"type":"SCALAR","min":[0],"max":[0.5]},)"
                       R"({"bufferView":1,"componentType":5126,"count":2,"type":"VEC4"},)"
                       R"({"bufferView":2,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]}],)"
                       R"("bufferViews":[{"buffer":0,"byteLength":8},{"buffer":0,"byteOffset":8,"byteLength":32},)"
                       R"({"buffer":0,"byteOffset":40,"byteLength":36}],"buffers":[{"byteLength":76}]})";
    float q[4];
    skeleton_test::AxisAngle(0, 0, 1, 90, q);
    const float values[19] = {0, 0.5f, 0, 0, 0, 1, q[0], q[1], q[2], q[3], 0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::vector<std::uint8_t> bin(sizeof values);
    std::memcpy(bin.data(), values, sizeof values);
    // PackGlb joins the JSON and the binary chunk into one GLB.
    return PackGlb(json, bin);
}

void ExpectSameTransform(const Transform& a, const Transform& b)
{
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "translation " << a.translation.x << " " << a.translation.y << " "
                                                << a.translation.z << " / " << b.translation.x << " "
                                                << b.translation.y << " " << b.translation.z;
}

// Left out, glTF's defaults hold: zero translation, identity rotation, unit scale, linear keys,
// triangle lists, and the reader takes every scene either way. Bit for bit the same model.
TEST(SkeletonFile, ValuesLeftAtTheirDefaultsReadAsWrittenOut)
{
    // The document with every default written out is the reference each case is matched against.
    const std::unique_ptr<File> full = Read(DefaultsDocument(true, true, true, true));
    ASSERT_TRUE(full);
    ASSERT_EQ(full->skeletons.size(), 1u);
    ASSERT_EQ(full->skeletons[0].BoneCount(), 2);
    EXPECT_EQ(full->skeletons[0].bones[1].rest.translation.y, 2.0f);
    ASSERT_EQ(full->animations.size(), 1u);
    ASSERT_EQ(full->animations[0].tracks.size(), 1u);
    EXPECT_EQ(full->animations[0].tracks[0].rotation.interpolation, Curve::Interpolation::Linear);

    struct Case {
        bool placements, interpolation, mode, scene;
    };
    // The first two cases each leave out one default; the third drops mode and scene together; the
    // last leaves out all four.
    const Case cases[] = {
        {false, true, true, true}, {true, false, true, true}, {true, true, false, false}, {false, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "placements " << c.placements << ", interpolation " << c.interpolation
                                          << ", mode " << c.mode << ", scene " << c.scene);
        const std::unique_ptr<File> file = Read(DefaultsDocument(c.placements, c.interpolation, c.mode, c.scene));
        ASSERT_TRUE(file);
        ASSERT_EQ(file->skeletons.size(), 1u);
        ASSERT_EQ(file->skeletons[0].BoneCount(), 2);
        for (int b = 0; b < 2; ++b) {
            const Bone& bone = file->skeletons[0].bones[static_cast<std::size_t>(b)];
            const Bone& expected = full->skeletons[0].bones[static_cast<std::size_t>(b)];
            EXPECT_EQ(bone.name, expected.name);
            EXPECT_EQ(bone.parent, expected.parent);
            ExpectSameTransform(bone.rest, expected.rest);
            // Inverse world matrices and vertices are compared byte for byte, so leaving a default
            // out must produce exactly the same floats.
            EXPECT_EQ(std::memcmp(bone.inverseWorld.m, expected.inverseWorld.m, sizeof bone.inverseWorld.m), 0);
        }
        ASSERT_EQ(file->meshes.size(), 1u);
        ASSERT_EQ(file->meshes[0].VertexCount(), 3);
        EXPECT_EQ(file->meshes[0].indices, full->meshes[0].indices);
        EXPECT_EQ(std::memcmp(file->meshes[0].vertices.data(), full->meshes[0].vertices.data(),
                              3 * sizeof(MeshVertex)),
                  0);
        ASSERT_EQ(file->animations.size(), 1u);
        ASSERT_EQ(file->animations[0].tracks.size(), 1u);
        const BoneTrack& track = file->animations[0].tracks[0];
        const BoneTrack& expected = full->animations[0].tracks[0];
        EXPECT_EQ(track.boneName, "arm");
        ExpectSameTransform(track.constant, expected.constant);
        EXPECT_EQ(track.rotation.interpolation, Curve::Interpolation::Linear);
        EXPECT_EQ(track.rotation.times, expected.rotation.times);
        EXPECT_EQ(track.rotation.values, expected.rotation.values);
    }
}

// Posing in glTF's basis and converting the result gives the same points as converting the file
// first and posing in the engine's basis.
TEST(SkeletonFile, ConversionCommutesWithPosing)
{
    // Raw files are read as written; the engine copies go through ReadConverted. Both pairs are
    // posed the same way.
    const std::vector<std::uint8_t> bytes = DataFile("GameData/Models/LowerBody/walk01.gr2");
    std::unique_ptr<File> raw = Read(DataFile("GameData/Models/us01_LOD1.gr2"));
    std::unique_ptr<File> rawWalk = Read(bytes);
    std::unique_ptr<File> engine = ReadConverted("GameData/Models/us01_LOD1.gr2");
    std::unique_ptr<File> engineWalk = ReadConverted("GameData/Models/LowerBody/walk01.gr2");
    ASSERT_TRUE(raw && rawWalk && engine && engineWalk);
    const BasisConversion conversion = EngineBasisConversion();

    // Plays the animation from time 0, sets the clock to 0.3, samples the local transforms and
    // composes them into world space.
    auto pose = [](const File& model, const File& animation, WorldPose& world) {
        ModelInstance instance(model.skeletons[0]);
        instance.PlayAnimation(animation.animations[0], 0.0f);
        instance.SetClock(0.3f);
        std::vector<Transform> local(model.skeletons[0].bones.size());
        instance.SampleAnimations(local);
        world.Resize(model.skeletons[0].BoneCount());
        BuildWorldPose(model.skeletons[0], local, nullptr, world);
    };
    WorldPose rawPose;
    WorldPose enginePose;
    pose(*raw, *rawWalk, rawPose);
    pose(*engine, *engineWalk, enginePose);
    for (int b = 0; b < rawPose.BoneCount(); ++b) {
        // Only bone translations are compared: the raw world position mapped by the linear
        // conversion must match the engine pose.
        const Vector3 expected = conversion.linear.Transform(rawPose.BoneMatrix(b)->GetTranslation());
        ExpectNear(enginePose.BoneMatrix(b)->GetTranslation(), expected);
    }
}

// A rotation key ends up as the conversion's conjugate of its rotation, for mirroring and proper
// conversions alike, and keeps the side of the sphere it was on; a scale key follows the axes.
TEST(SkeletonFile, RotationAndScaleKeysGoToTheConvertedAxes)
{
    const float h = std::sqrt(0.5f);
    const struct {
        Vector3 right, up, back;
    } bases[] = {
        {Vector3(0.1f, 0, 0), Vector3(0, 0.1f, 0), Vector3(0, 0, -0.1f)}, // the engine's: a mirror
        {Vector3(0, 0, 2), Vector3(0, 2, 0), Vector3(-2, 0, 0)},           // a quarter turn
        {Vector3(h, h, 0), Vector3(-h, h, 0), Vector3(0, 0, 1)},           // an eighth turn
        {Vector3(0, 3, 0), Vector3(3, 0, 0), Vector3(0, 0, 3)},            // axes swapped: a mirror
    };
    // Each key is divided by its length so the track holds unit quaternions.
    const float keys[][4] = {{0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.6f, 0, 0, -0.8f}, {0.1f, -0.7f, 0.1f, 0.7f}};
    for (const auto& basis : bases) {
        BasisConversion conversion;
        ASSERT_TRUE(ComputeBasisConversion(basis.right, basis.up, basis.back, conversion));
        File file;
        file.animations.emplace_back();
        BoneTrack& track = file.animations[0].tracks.emplace_back();
        for (const auto& key : keys) {
            const float length = std::sqrt(key[0] * key[0] + key[1] * key[1] + key[2] * key[2] + key[3] * key[3]);
            for (float v : key)
                track.rotation.values.push_back(v / length);
            // Each key's time is the number of keys before it, so the times run 0, 1, 2, 3.
            track.rotation.times.push_back(static_cast<float>(track.rotation.times.size()));
        }
        track.scale.times = {0.0f};
        // A single scale key of (1, 2, 3).
        track.scale.values = {1.0f, 2.0f, 3.0f};
        const std::vector<float> before = track.rotation.values;
        EXPECT_TRUE(TransformFile(file, conversion));
        // A scale along the file's axes is one along the axes they became.
        Matrix3 scale;
        scale(0, 0) = 1.0f, scale(1, 1) = 2.0f, scale(2, 2) = 3.0f;
        // The expected scale is the conjugate of the diagonal scale matrix by the conversion. Only
        // its diagonal is compared with the three converted values.
        const Matrix3 scaled = conversion.inverseLinear * scale * conversion.linear;
        const std::vector<float>& converted = file.animations[0].tracks[0].scale.values;
        ASSERT_EQ(converted.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(converted[static_cast<std::size_t>(i)], scaled(i, i), 1e-5f);
        const std::vector<float>& after = file.animations[0].tracks[0].rotation.values;
        for (std::size_t k = 0; k < before.size(); k += 4) {
            const Quaternion original(before[k], before[k + 1], before[k + 2], before[k + 3]);
            const Quaternion converted(after[k], after[k + 1], after[k + 2], after[k + 3]);
            // The converted key's matrix must equal the original matrix conjugated the same way.
            const Matrix3 expected = conversion.inverseLinear * original.ToMatrix3() * conversion.linear;
            const Matrix3 got = converted.ToMatrix3();
            for (int i = 0; i < 9; ++i)
                EXPECT_NEAR(got.m[i], expected.m[i], 1e-5f) << "key " << k / 4 << ", element " << i;
            // q and -q give the same matrix, so the matrix check alone would not catch a flipped
            // sign. A non-negative four-dimensional dot product shows the key stayed on the
            // original's side of the sphere.
            const float side = original.x * converted.x + original.y * converted.y + original.z * converted.z +
                               original.w * converted.w;
            EXPECT_GE(side, 0.0f) << "key " << k / 4;
        }
    }
}

TEST(SkeletonFile, BasisConversionRefusesAxesThatAreNotAScaledRotation)
{
    BasisConversion c;
    // Three axes of equal length 2 that are each at right angles to the others are accepted.
    // Unequal lengths, a repeated axis or all-zero axes are refused.
    EXPECT_TRUE(ComputeBasisConversion(Vector3(0, 0, 2), Vector3(0, 2, 0), Vector3(2, 0, 0), c));
    EXPECT_FALSE(ComputeBasisConversion(Vector3(1, 0, 0), Vector3(0, 2, 0), Vector3(0, 0, 1), c));
    EXPECT_FALSE(ComputeBasisConversion(Vector3(1, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1), c));
    EXPECT_FALSE(ComputeBasisConversion(Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0), c));
    const BasisConversion engine = EngineBasisConversion();
    // The engine conversion scales by 0.1 and flips z, so (1, 2, 3) becomes (0.1, 0.2, -0.3), and
    // the inverse maps it back.
    ExpectNear(engine.linear.Transform(Vector3(1, 2, 3)), Vector3(0.1f, 0.2f, -0.3f));
    ExpectNear(engine.inverseLinear.Transform(Vector3(0.1f, 0.2f, -0.3f)), Vector3(1, 2, 3));
}

// Reading keeps no state between calls: files read on several threads at once come out as they do
// read one at a time (each parse has its own allocator, none shared by the process).
TEST(SkeletonFileReader, ReadsOnSeveralThreadsAtOnce)
{
    const std::vector<std::vector<std::uint8_t>> inputs = {DataFile("GameData/Models/us01_LOD1.gr2"),
                                                           DataFile("GameData/Models/LowerBody/run01.gr2")};
    // The comparison covers counts, vertex bytes, indices, bone names, and each track's bone name
    // and rotation values.
    const auto same = [](const File& a, const File& b) {
        if (a.meshes.size() != b.meshes.size() || a.animations.size() != b.animations.size() ||
            a.skeletons.size() != b.skeletons.size())
            return false;
        for (std::size_t m = 0; m < a.meshes.size(); ++m) {
            const std::vector<MeshVertex>& va = a.meshes[m].vertices;
            const std::vector<MeshVertex>& vb = b.meshes[m].vertices;
            if (va.size() != vb.size() || std::memcmp(va.data(), vb.data(), va.size() * sizeof(MeshVertex)) != 0 ||
                a.meshes[m].indices != b.meshes[m].indices)
                return false;
        }
        for (std::size_t s = 0; s < a.skeletons.size(); ++s)
            for (std::size_t i = 0; i < a.skeletons[s].bones.size(); ++i)
                if (a.skeletons[s].bones[i].name != b.skeletons[s].bones[i].name)
                    return false;
        for (std::size_t n = 0; n < a.animations.size(); ++n)
            for (std::size_t t = 0; t < a.animations[n].tracks.size(); ++t)
                if (a.animations[n].tracks[t].rotation.values != b.animations[n].tracks[t].rotation.values ||
                    a.animations[n].tracks[t].boneName != b.animations[n].tracks[t].boneName)
                    return false;
        return true;
    };
    // The reference results are read on this thread before any worker starts.
    std::vector<std::unique_ptr<File>> expected;
    for (const std::vector<std::uint8_t>& bytes : inputs) {
        ASSERT_FALSE(bytes.empty());
        expected.push_back(Read(bytes));
        ASSERT_TRUE(expected.back());
    }
    constexpr int kThreads = 4;
    constexpr int kRounds = 25;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop variable changes while the threads run. In round
        // r, thread t reads input (r + t) mod 2, so at any moment the two files are being parsed
        // side by side.
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const std::size_t which = static_cast<std::size_t>(round + t) % inputs.size();
                std::string error;
                const std::unique_ptr<File> file = ReadFile(inputs[which], error);
                if (!file || !same(*file, *expected[which]))
                    ++mismatches[static_cast<std::size_t>(t)];
            }
        });
    }
    // All threads are joined before the counts are read.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(mismatches[static_cast<std::size_t>(t)], 0) << "thread " << t;
}
