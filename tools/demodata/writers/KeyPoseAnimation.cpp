/*
 * Builds rotation keys, and optionally root translation keys, from biped key poses. Each Turn in
 * degrees becomes a quaternion through half-angle sines and cosines. KeyPoseAnimation gathers the
 * joints the poses name into one rotation channel each, with one key per pose at the matching
 * time.
 */
#include "tools/demodata/writers/KeyPoseAnimation.h"

#include <cmath>

void KeyTurnQuaternion(float aboutX, float aboutZ, float* q)
{
    // Degrees times pi/360 give the half angle in radians; 90 degrees about x gives q = (0.7071,
    // 0, 0, 0.7071).
    constexpr double kHalfDegree = 3.14159265358979323846 / 360.0;
    const double hx = aboutX * kHalfDegree, hz = aboutZ * kHalfDegree;
    const double sx = std::sin(hx), cx = std::cos(hx), sz = std::sin(hz), cz = std::cos(hz);
    // The product qz * qx written out for qx = (sx,0,0,cx) and qz = (0,0,sz,cz).
    q[0] = static_cast<float>(cz * sx);
    q[1] = static_cast<float>(sz * sx);
    q[2] = static_cast<float>(sz * cx);
    q[3] = static_cast<float>(cz * cx);
}

void KeyTurnQuaternion(const KeyPose::Turn& turn, float* q)
{
    KeyTurnQuaternion(turn.aboutX, turn.aboutZ, q);
    // With no turn about y, the two-axis result above is final.
    if (turn.aboutY == 0.0f)
        return;
    // qz * (qy * qx).
    constexpr double kHalfDegree = 3.14159265358979323846 / 360.0;
    float qx[4], qz[4];
    KeyTurnQuaternion(turn.aboutX, 0.0f, qx);
    KeyTurnQuaternion(0.0f, turn.aboutZ, qz);
    const float qy[4] = {0.0f, float(std::sin(turn.aboutY * kHalfDegree)), 0.0f, float(std::cos(turn.aboutY * kHalfDegree))};
    // Hamilton product a * b, in x, y, z, w order.
    const auto multiply = [](const float* a, const float* b, float* out) {
        out[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
        out[1] = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
        out[2] = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
        out[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
    };
    float yx[4];
    multiply(qy, qx, yx);
    multiply(qz, yx, q);
}

GltfScene::Animation KeyPoseAnimation(const std::string& name, const std::vector<float>& times,
                                      const std::vector<KeyPose>& poses,
                                      const std::function<int(const std::string&)>& jointIndex,
                                      const float* rootRest)
{
    GltfScene::Animation animation;
    animation.name = name;
    std::vector<std::string> joints;
    // A linear scan keeps each joint once, in the order it is first named across all poses.
    for (const KeyPose& pose : poses)
        for (const KeyPose::Turn& turn : pose.turns) {
            bool named = false;
            for (const std::string& joint : joints)
                named = named || joint == turn.joint;
            if (!named)
                joints.emplace_back(turn.joint);
        }
    for (const std::string& joint : joints) {
        GltfScene::Channel channel;
        channel.node = jointIndex(joint);
        channel.path = "rotation";
        // Every channel copies the same times; WriteGlb stores identical times once.
        channel.times = times;
        for (const KeyPose& pose : poses) {
            // Starts at identity, so a pose without this joint holds it at rest. If a pose names
            // the joint twice, the last turn wins, because each call overwrites q.
            float q[4] = {0, 0, 0, 1};
            for (const KeyPose::Turn& turn : pose.turns)
                if (joint == turn.joint)
                    KeyTurnQuaternion(turn, q);
            channel.values.insert(channel.values.end(), q, q + 4);
        }
        animation.channels.push_back(channel);
    }
    if (rootRest) {
        GltfScene::Channel channel;
        channel.node = 0;
        channel.path = "translation";
        channel.times = times;
        for (const KeyPose& pose : poses)
            channel.values.insert(channel.values.end(), {rootRest[0], rootRest[1] - pose.rootDrop, rootRest[2]});
        animation.channels.push_back(channel);
    }
    return animation;
}
