// The guard dog's body and animations. Authored like the soldiers: glTF units, ten to an engine
// unit, facing glTF -z, its right side towards +x. A shepherd stands about a third of a man's
// height at the shoulder.
#include "tools/demodata/DemoDogBody.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/demodata/DemoData.h"
#include "tools/demodata/writers/GlbWriter.h"
#include "tools/demodata/writers/KeyPoseAnimation.h"
#include "tools/demodata/writers/TgaWriter.h"

namespace demodogbody {
namespace {

struct Joint {
    const char* name;
    int parent;
    float x, y, z; // rest position
};

// The skeleton. The bones a character looks up by name (head, neck, pelvis, the feet for the
// shadows, the limbs for the hit regions) keep the soldiers' names: the front legs are the arms.
constexpr std::array<Joint, 19> kJoints{{
    {"Bip01", -1, 0, 19, 0},
    {"Bip01 Pelvis", 0, 0, 19, 9},
    {"Bip01 Spine", 0, 0, 19, -9},
    {"Bip01 Neck", 2, 0, 23, -14},
    {"Bip01 Head", 3, 0, 29, -18},
    {"Dog Jaw", 4, 0, 27, -21},
    {"Dog Tail", 1, 0, 22, 13},
    {"Bip01 L UpperArm", 2, -3.5f, 17, -11},
    {"Bip01 L Forearm", 7, -3.5f, 9, -11},
    {"Bip01 L Hand", 8, -3.5f, 2, -11},
    {"Bip01 R UpperArm", 2, 3.5f, 17, -11},
    {"Bip01 R Forearm", 10, 3.5f, 9, -11},
    {"Bip01 R Hand", 11, 3.5f, 2, -11},
    {"Bip01 L Thigh", 1, -3.5f, 18, 10},
    {"Bip01 L Calf", 13, -3.5f, 10, 13},
    {"Bip01 L Foot", 14, -3.5f, 2, 11},
    {"Bip01 R Thigh", 1, 3.5f, 18, 10},
    {"Bip01 R Calf", 16, 3.5f, 10, 13},
    {"Bip01 R Foot", 17, 3.5f, 2, 11},
}};

int JointIndex(const std::string& name)
{
    for (std::size_t i = 0; i < kJoints.size(); ++i)
        if (name == kJoints[i].name)
            return int(i);
    return -1;
}

void AddSkeleton(GltfScene& scene)
{
    for (const Joint& j : kJoints) {
        GltfScene::Node node;
        node.name = j.name;
        node.parent = j.parent;
        const Joint* parent = j.parent >= 0 ? &kJoints[std::size_t(j.parent)] : nullptr;
        node.translation[0] = j.x - (parent ? parent->x : 0.0f);
        node.translation[1] = j.y - (parent ? parent->y : 0.0f);
        node.translation[2] = j.z - (parent ? parent->z : 0.0f);
        scene.nodes.push_back(node);
    }
}

// --- the fur ---

constexpr int kFurSize = 64;

// A texture area in pixels; side faces run from its top row (their upper edge) to its bottom row.
struct Patch {
    int x, y, w, h;
};
constexpr Patch kSaddleSide{0, 0, 32, 32}; // black saddle over tan
constexpr Patch kTan{32, 0, 32, 32};
constexpr Patch kBlack{0, 32, 32, 32};
constexpr Patch kCream{32, 32, 32, 32};

constexpr std::uint32_t kTanColour = 0xFF9A6A3Au;
constexpr std::uint32_t kBlackColour = 0xFF201810u;

TgaImage Fur()
{
    TgaImage image(kFurSize, kFurSize, kTanColour);
    image.Fill(kSaddleSide.x, kSaddleSide.y, kSaddleSide.w, 14, kBlackColour);
    image.Fill(kBlack.x, kBlack.y, kBlack.w, kBlack.h, kBlackColour);
    image.Fill(kCream.x, kCream.y, kCream.w, kCream.h, 0xFFC8A070u);
    // Streaks of lighter and darker hair, so the coat does not read as painted wood.
    std::uint32_t noise = 12345u;
    for (int y = 0; y < kFurSize; ++y)
        for (int x = 0; x < kFurSize; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int shade = int(noise >> 28) - 8; // -8 .. 7
            std::uint32_t& pixel = image.At(x, y);
            std::uint32_t out = 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int channel = int((pixel >> shift) & 0xFFu) + shade * 2;
                out |= std::uint32_t(channel < 0 ? 0 : channel > 255 ? 255 : channel) << shift;
            }
            pixel = out;
        }
    return image;
}

// --- the body ---

struct Point {
    float x, y, z;
};

// A six-sided piece given by its eight corners, corner c at (c & 1: right, c & 2: top, c & 4:
// back), bound wholly to one joint: boxes, tapered limbs, slanted necks and pointed ears alike.
struct Piece {
    std::array<Point, 8> corners;
    int joint;
    Patch top, sides;
    int level; // coarsest level of detail that still draws it
};

// An upright piece: the bottom rectangle and the top rectangle (centre x, z and half sizes).
Piece Upright(const char* joint, float bottomY, Point bottomCentre, float bottomHalfX, float bottomHalfZ, float topY,
              Point topCentre, float topHalfX, float topHalfZ, Patch top, Patch sides, int level)
{
    Piece piece{{}, JointIndex(joint), top, sides, level};
    for (int c = 0; c < 8; ++c) {
        const bool right = c & 1, up = c & 2, back = c & 4;
        const Point centre = up ? topCentre : bottomCentre;
        const float hx = up ? topHalfX : bottomHalfX, hz = up ? topHalfZ : bottomHalfZ;
        piece.corners[std::size_t(c)] = {centre.x + (right ? hx : -hx), up ? topY : bottomY, centre.z + (back ? hz : -hz)};
    }
    return piece;
}

// A lengthwise piece (snout, jaw, tail): the front and the back cross-section (centre y, half sizes).
Piece Lengthwise(const char* joint, float frontZ, float frontY, float frontHalfX, float frontHalfY, float backZ,
                 float backY, float backHalfX, float backHalfY, Patch top, Patch sides, int level)
{
    Piece piece{{}, JointIndex(joint), top, sides, level};
    for (int c = 0; c < 8; ++c) {
        const bool right = c & 1, up = c & 2, back = c & 4;
        const float hx = back ? backHalfX : frontHalfX, hy = back ? backHalfY : frontHalfY;
        const float y = back ? backY : frontY;
        piece.corners[std::size_t(c)] = {right ? hx : -hx, y + (up ? hy : -hy), back ? backZ : frontZ};
    }
    return piece;
}

Piece Box(const char* joint, Point low, Point high, Patch top, Patch sides, int level)
{
    const Point centre{(low.x + high.x) / 2, 0, (low.z + high.z) / 2};
    const float hx = (high.x - low.x) / 2, hz = (high.z - low.z) / 2;
    return Upright(joint, low.y, centre, hx, hz, high.y, centre, hx, hz, top, sides, level);
}

Piece Shifted(Piece piece, float dx)
{
    for (Point& p : piece.corners)
        p.x += dx;
    return piece;
}

std::vector<Piece> DogPieces()
{
    std::vector<Piece> pieces = {
        // The deep chest and the tucked-up loins, black on the back.
        Upright("Bip01 Spine", 12.5f, {0, 0, -9}, 3.8f, 7.0f, 25.0f, {0, 0, -9}, 5.0f, 7.0f, kBlack, kSaddleSide, 3),
        Upright("Bip01 Pelvis", 15.5f, {0, 0, 6}, 3.6f, 7.5f, 24.0f, {0, 0, 5.5f}, 4.5f, 8.0f, kBlack, kSaddleSide, 3),
        // The neck slants forward from the chest to the head.
        Upright("Bip01 Neck", 20.0f, {0, 0, -13.5f}, 3.2f, 3.5f, 30.0f, {0, 0, -18}, 2.6f, 3.0f, kBlack, kTan, 3),
        Box("Bip01 Head", {-3.2f, 26.0f, -23.0f}, {3.2f, 32.5f, -15.5f}, kBlack, kTan, 3),
        // The muzzle narrows to the black nose; the lower jaw opens under it.
        Lengthwise("Bip01 Head", -30.0f, 29.0f, 1.4f, 1.1f, -23.0f, 28.8f, 2.2f, 1.8f, kBlack, kBlack, 3),
        Box("Bip01 Head", {-1.1f, 28.2f, -30.8f}, {1.1f, 30.0f, -29.8f}, kBlack, kBlack, 1),
        Lengthwise("Dog Jaw", -28.5f, 26.9f, 1.1f, 0.6f, -21.5f, 26.6f, 1.9f, 0.8f, kCream, kBlack, 2),
        // The pricked ears.
        Upright("Bip01 Head", 32.0f, {-2.2f, 0, -18.2f}, 1.1f, 0.8f, 37.5f, {-2.6f, 0, -18.0f}, 0.15f, 0.15f, kBlack, kBlack, 2),
        Upright("Bip01 Head", 32.0f, {2.2f, 0, -18.2f}, 1.1f, 0.8f, 37.5f, {2.6f, 0, -18.0f}, 0.15f, 0.15f, kBlack, kBlack, 2),
        // The bushy tail hangs down and back.
        Lengthwise("Dog Tail", 12.5f, 21.5f, 1.4f, 1.4f, 27.0f, 14.5f, 0.8f, 1.3f, kBlack, kSaddleSide, 2),
    };
    for (float side : {-3.5f, 3.5f}) {
        const char* upperArm = side < 0 ? "Bip01 L UpperArm" : "Bip01 R UpperArm";
        const char* forearm = side < 0 ? "Bip01 L Forearm" : "Bip01 R Forearm";
        const char* hand = side < 0 ? "Bip01 L Hand" : "Bip01 R Hand";
        const char* thigh = side < 0 ? "Bip01 L Thigh" : "Bip01 R Thigh";
        const char* calf = side < 0 ? "Bip01 L Calf" : "Bip01 R Calf";
        const char* foot = side < 0 ? "Bip01 L Foot" : "Bip01 R Foot";
        const std::vector<Piece> leg = {
            Upright(upperArm, 9.0f, {0, 0, -11}, 1.2f, 1.3f, 19.0f, {0, 0, -11}, 1.8f, 2.2f, kTan, kTan, 3),
            Upright(forearm, 2.0f, {0, 0, -11}, 1.0f, 1.0f, 9.0f, {0, 0, -11}, 1.2f, 1.3f, kTan, kTan, 3),
            Box(hand, {-1.3f, 0.0f, -13.5f}, {1.3f, 2.2f, -9.8f}, kTan, kTan, 2),
            // The hind leg: a heavy thigh back to the hock, then the shank forward to the paw.
            Upright(thigh, 10.0f, {0, 0, 13}, 1.4f, 1.5f, 21.0f, {0, 0, 9.5f}, 2.2f, 3.2f, kSaddleSide, kTan, 3),
            Upright(calf, 2.0f, {0, 0, 11}, 1.0f, 1.0f, 10.0f, {0, 0, 13}, 1.3f, 1.3f, kTan, kTan, 3),
            Box(foot, {-1.3f, 0.0f, 8.6f}, {1.3f, 2.2f, 12.2f}, kTan, kTan, 2),
        };
        for (const Piece& piece : leg)
            pieces.push_back(Shifted(piece, side));
    }
    return pieces;
}

Point Minus(Point a, Point b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Flat faces with their own normals (the cross product of the diagonals, which holds for a face
// whose corners meet at a point too) and the texture patch: the top face spans the patch, the
// others run from its top row down as their corners go down.
void AddPiece(GltfScene::Primitive& p, const Piece& piece)
{
    static constexpr int kFaces[6][4] = {{1, 3, 7, 5}, {4, 6, 2, 0}, {2, 6, 7, 3},
                                         {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    const auto uv = [](const Patch& patch, float u, float v) {
        return std::array<float, 2>{(float(patch.x) + 0.5f + u * float(patch.w - 1)) / kFurSize,
                                    (float(patch.y) + 0.5f + v * float(patch.h - 1)) / kFurSize};
    };
    for (int f = 0; f < 6; ++f) {
        const Point& a = piece.corners[std::size_t(kFaces[f][0])];
        const Point& b = piece.corners[std::size_t(kFaces[f][1])];
        const Point& c = piece.corners[std::size_t(kFaces[f][2])];
        const Point& d = piece.corners[std::size_t(kFaces[f][3])];
        const Point d1 = Minus(c, a), d2 = Minus(d, b);
        Point n{d1.y * d2.z - d1.z * d2.y, d1.z * d2.x - d1.x * d2.z, d1.x * d2.y - d1.y * d2.x};
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        n = length > 0.0f ? Point{n.x / length, n.y / length, n.z / length} : Point{0, 1, 0};
        const auto base = std::uint32_t(p.positions.size() / 3);
        for (int k = 0; k < 4; ++k) {
            const int corner = kFaces[f][k];
            const Point& at = piece.corners[std::size_t(corner)];
            p.positions.insert(p.positions.end(), {at.x, at.y, at.z});
            p.normals.insert(p.normals.end(), {n.x, n.y, n.z});
            const bool topFace = f == 2;
            const std::array<float, 2> t = topFace ? uv(piece.top, (corner & 1) ? 1.0f : 0.0f, (corner & 4) ? 1.0f : 0.0f)
                                                   : uv(piece.sides, (k == 1 || k == 2) ? 1.0f : 0.0f, (corner & 2) ? 0.0f : 1.0f);
            p.uvs.insert(p.uvs.end(), {t[0], t[1]});
            p.joints.insert(p.joints.end(), {std::uint8_t(piece.joint), 0, 0, 0});
            p.weights.insert(p.weights.end(), {1.0f, 0.0f, 0.0f, 0.0f});
        }
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            p.indices.push_back(base + i);
    }
}

GltfScene DogLevel(int level, const std::string& name)
{
    GltfScene scene;
    scene.sceneName = name + "_LOD" + std::to_string(level);
    AddSkeleton(scene);
    GltfScene::Skin skin;
    skin.name = name;
    for (std::size_t j = 0; j < kJoints.size(); ++j) {
        skin.joints.push_back(int(j));
        const float inverse[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -kJoints[j].x, -kJoints[j].y, -kJoints[j].z, 1};
        skin.inverseBindMatrices.insert(skin.inverseBindMatrices.end(), inverse, inverse + 16);
    }
    scene.skins.push_back(skin);
    scene.images = {name + ".tga"};
    scene.materials = {{name + "_fur", 0}};
    GltfScene::Primitive body;
    body.material = 0;
    for (const Piece& piece : DogPieces())
        if (piece.level >= level)
            AddPiece(body, piece);
    scene.meshes.push_back({name + "_body", {body}});
    GltfScene::Node holder;
    holder.name = name + "_body_mesh";
    holder.mesh = 0;
    holder.skin = 0;
    scene.nodes.push_back(holder);
    return scene;
}

// --- the animations ---

// A key pose: turns of joints in degrees (about x: positive lifts what points forward and swings
// forward what hangs; about y: positive turns towards the dog's left; about z: positive rolls it
// onto its right side), and the root's lift and shift.
struct Turn {
    const char* joint;
    float x, y, z;
};
struct DogPose {
    std::vector<Turn> turns;
    float lift = 0.0f;
};

// Keys at the given times, one pose each: a rotation channel for every joint a pose names (at rest
// where a pose leaves it out) and, when any pose lifts the root, its translation; of the skeleton
// the file holds just the joints its channels move.
std::vector<std::uint8_t> DogAnimation(const std::string& name, const std::vector<float>& times,
                                       const std::vector<DogPose>& poses)
{
    GltfScene scene;
    scene.sceneName = name;
    AddSkeleton(scene);
    std::vector<KeyPose> keys;
    bool lifts = false;
    for (const DogPose& pose : poses) {
        KeyPose key;
        for (const Turn& turn : pose.turns)
            key.turns.push_back({turn.joint, turn.x, turn.z, turn.y});
        key.rootDrop = -pose.lift;
        lifts = lifts || pose.lift != 0.0f;
        keys.push_back(key);
    }
    const float rootRest[3] = {kJoints[0].x, kJoints[0].y, kJoints[0].z};
    scene.animations.push_back(KeyPoseAnimation(name, times, keys, JointIndex, lifts ? rootRest : nullptr));
    return WriteGlb(AnimatedNodesOnly(scene));
}

// The legs of a stride: each front leg swings by front, each hind leg by hind (degrees forward),
// the lower legs folding on the way back.
std::vector<Turn> Legs(float leftFront, float rightFront, float leftHind, float rightHind)
{
    const auto fold = [](float swing) { return swing < 0.0f ? swing * 1.2f : 0.0f; };
    return {{"Bip01 L UpperArm", leftFront, 0, 0},  {"Bip01 L Forearm", fold(leftFront), 0, 0},
            {"Bip01 R UpperArm", rightFront, 0, 0}, {"Bip01 R Forearm", fold(rightFront), 0, 0},
            {"Bip01 L Thigh", leftHind, 0, 0},      {"Bip01 L Calf", -fold(-leftHind), 0, 0},
            {"Bip01 R Thigh", rightHind, 0, 0},     {"Bip01 R Calf", -fold(-rightHind), 0, 0}};
}

DogPose With(std::vector<Turn> turns, const std::vector<Turn>& more, float lift = 0.0f)
{
    turns.insert(turns.end(), more.begin(), more.end());
    return {turns, lift};
}

DogPose Pose(std::vector<Turn> turns, float lift = 0.0f)
{
    return {std::move(turns), lift};
}

// The animations (none keys the neck, head or jaw but the bite, the hit, the death, the alert and
// the lying pose, so that a bite shows whole over a run), as file name and bytes.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> DogAnimations()
{
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    const auto add = [&files](const std::string& name, const std::vector<float>& times, const std::vector<DogPose>& poses) {
        files.emplace_back(name + "01.gr2", DogAnimation(name + "01", times, poses));
    };
    // Standing: breathing, the tail swinging slowly.
    add("dog_stand", {0, 0.6f, 1.2f, 1.8f, 2.4f},
        {Pose({{"Dog Tail", 0, 0, 0}, {"Bip01 Spine", 0, 0, 0}}),
         Pose({{"Dog Tail", 0, 15, 0}, {"Bip01 Spine", 1.5f, 0, 0}}),
         Pose({{"Dog Tail", 0, 0, 0}, {"Bip01 Spine", 0, 0, 0}}),
         Pose({{"Dog Tail", 0, -15, 0}, {"Bip01 Spine", 1.5f, 0, 0}}),
         Pose({{"Dog Tail", 0, 0, 0}, {"Bip01 Spine", 0, 0, 0}})});
    // Walking: the diagonal pairs swing together.
    add("dog_walk", {0, 0.25f, 0.5f, 0.75f, 1.0f},
        {With(Legs(22, -22, -22, 22), {{"Dog Tail", 0, 10, 0}}), With(Legs(0, 0, 0, 0), {{"Dog Tail", 0, 0, 0}}, 0.4f),
         With(Legs(-22, 22, 22, -22), {{"Dog Tail", 0, -10, 0}}), With(Legs(0, 0, 0, 0), {{"Dog Tail", 0, 0, 0}}, 0.4f),
         With(Legs(22, -22, -22, 22), {{"Dog Tail", 0, 10, 0}})});
    // Running, a gallop: stretched out in the air, then gathered under the body; the tail streams.
    add("dog_run", {0, 0.125f, 0.25f, 0.375f, 0.5f},
        {With(Legs(50, 42, -45, -38), {{"Dog Tail", -35, 0, 0}, {"Bip01 Spine", -6, 0, 0}, {"Bip01 Pelvis", 6, 0, 0}}, 2.0f),
         With(Legs(10, 5, 0, 5), {{"Dog Tail", -30, 0, 0}}, 0.5f),
         With(Legs(-40, -34, 45, 38), {{"Dog Tail", -25, 0, 0}, {"Bip01 Spine", 6, 0, 0}, {"Bip01 Pelvis", -6, 0, 0}}, -1.0f),
         With(Legs(0, 5, 10, 5), {{"Dog Tail", -30, 0, 0}}, 0.5f),
         With(Legs(50, 42, -45, -38), {{"Dog Tail", -35, 0, 0}, {"Bip01 Spine", -6, 0, 0}, {"Bip01 Pelvis", 6, 0, 0}}, 2.0f)});
    // The bite: the head lunges forward and down, the jaw snaps open and shut.
    add("dog_bite", {0, 0.15f, 0.3f, 0.45f, 0.6f},
        {Pose({{"Bip01 Neck", 0, 0, 0}, {"Bip01 Head", 0, 0, 0}, {"Dog Jaw", 0, 0, 0}}),
         Pose({{"Bip01 Neck", -28, 0, 0}, {"Bip01 Head", 12, 0, 0}, {"Dog Jaw", -38, 0, 0}}),
         Pose({{"Bip01 Neck", -34, 0, 0}, {"Bip01 Head", 16, 0, 0}, {"Dog Jaw", 0, 0, 0}}),
         Pose({{"Bip01 Neck", -12, 0, 0}, {"Bip01 Head", 6, 0, 0}, {"Dog Jaw", -12, 0, 0}}),
         Pose({{"Bip01 Neck", 0, 0, 0}, {"Bip01 Head", 0, 0, 0}, {"Dog Jaw", 0, 0, 0}})});
    // Hit: it cringes, the head jerks up, the tail tucks in.
    add("dog_hit", {0, 0.12f, 0.5f},
        {Pose({{"Bip01 Spine", 0, 0, 0}, {"Bip01 Neck", 0, 0, 0}, {"Dog Tail", 0, 0, 0}}),
         Pose({{"Bip01 Spine", 8, 0, 0}, {"Bip01 Neck", 22, 0, 0}, {"Dog Tail", 35, 0, 0}}, -2.5f),
         Pose({{"Bip01 Spine", 0, 0, 0}, {"Bip01 Neck", 0, 0, 0}, {"Dog Tail", 0, 0, 0}})});
    // Death: the legs give, it drops and rolls onto its side and lies there, the head down.
    const std::vector<Turn> limp = {{"Bip01 L UpperArm", 25, 0, 0}, {"Bip01 R UpperArm", 30, 0, 0},
                                    {"Bip01 L Thigh", -25, 0, 0},   {"Bip01 R Thigh", -30, 0, 0},
                                    {"Bip01 Neck", -20, 0, 0},      {"Dog Jaw", -15, 0, 0},
                                    {"Dog Tail", -5, 0, 0}};
    add("dog_death", {0, 0.3f, 0.7f, 1.1f, 1.4f},
        {Pose({{"Bip01", 0, 0, 0}, {"Bip01 Neck", 0, 0, 0}}),
         With({{"Bip01", 0, 0, 10}, {"Bip01 Neck", 15, 0, 0}}, {{"Bip01 L Thigh", 10, 0, 0}, {"Bip01 R Thigh", 10, 0, 0}}, -4.0f),
         With({{"Bip01", 0, 0, 50}}, {{"Bip01 L UpperArm", 15, 0, 0}, {"Bip01 Neck", -10, 0, 0}}, -10.0f),
         With({{"Bip01", 0, 0, 90}}, limp, -13.5f), With({{"Bip01", 0, 0, 90}}, limp, -13.5f)});
    // Alert (held over the others while it has something in its jaws): head raised.
    add("dog_alert", {0, 1}, {Pose({{"Bip01 Neck", 10, 0, 0}}), Pose({{"Bip01 Neck", 10, 0, 0}})});
    // Lying on its belly, forelegs stretched out, hind legs folded under, head up.
    const DogPose lying = With({{"Bip01 L UpperArm", 80, 0, 0}, {"Bip01 R UpperArm", 80, 0, 0},
                                {"Bip01 L Forearm", 0, 0, 0},   {"Bip01 R Forearm", 0, 0, 0},
                                {"Bip01 L Thigh", 75, 0, 0},    {"Bip01 R Thigh", 75, 0, 0},
                                {"Bip01 L Calf", -150, 0, 0},   {"Bip01 R Calf", -150, 0, 0}},
                               {{"Bip01 Neck", 10, 0, 0}}, -12.0f);
    add("dog_lie", {0, 1}, {lying, lying});
    return files;
}

// The dog's animation for each row of the characters' animation table: what it does when a soldier
// would walk, run, fire, flinch or die in any posture or way of holding a weapon.
std::string DogAnimationTable()
{
    constexpr int kRows = 102;
    std::array<const char*, kRows> names;
    names.fill("dog_stand");
    const auto set = [&names](std::initializer_list<int> rows, const char* name) {
        for (int row : rows)
            names[std::size_t(row)] = name;
    };
    const auto range = [&names](int first, int last, const char* name) {
        for (int row = first; row <= last; ++row)
            names[std::size_t(row)] = name;
    };
    // Walking of every kind: forward, back, sideways, turning, crouched, wading, swimming.
    set({1, 4, 5, 22, 24, 25, 26, 27, 28, 29, 30, 37, 38, 39, 40, 41, 42, 43, 44, 45, 48, 49, 59, 60}, "dog_walk");
    set({23, 34}, "dog_run");
    range(12, 17, "dog_alert");
    set({18, 62}, "dog_bite");
    set({7, 35, 50, 51, 52, 53, 54, 55, 56, 57, 58, 61}, "dog_lie");
    range(65, 82, "dog_hit");
    set({6}, "dog_death");
    range(83, 101, "dog_death");
    std::string text = "// The dog's animation for each row of the characters' table\r\n";
    for (const char* name : names)
        text += std::string(name) + ",\r\n";
    return text;
}

} // namespace
} // namespace demodogbody

void WriteDemoDogBody(const DemoDataWriter& out, const std::string& folder, const std::string& name)
{
    using namespace demodogbody;
    out.writeFile(folder + name + ".tga", WriteTga(Fur(), 24));
    for (int level = 1; level <= 3; ++level)
        out.writeFile(folder + name + "_LOD" + std::to_string(level) + ".gr2", WriteGlb(DogLevel(level, name)));
    const std::string animations = folder + name + "/";
    out.writeText(animations + "animinfo.txt", DogAnimationTable());
    // The bite, the flinch and the death play once; the death's last pose stays.
    out.writeText(animations + "animoptions.txt", "dog_bite01.gr2 1\r\ndog_hit01.gr2 1\r\ndog_death01.gr2 1\r\n");
    for (const auto& [file, bytes] : DogAnimations())
        out.writeFile(animations + file, bytes);
}
