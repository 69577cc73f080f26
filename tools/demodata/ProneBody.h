#pragma once

#include "tools/demodata/writers/KeyPoseAnimation.h"

// Lying face down, propped on straight arms with the chest and head raised, as the soldier's prone
// poses (ready, crawl, lying down) all start from. The head joint stands 2.4 units above the
// ground: the first-person eye, 1.7 units below the head joint and bobbing up to half a unit lower
// while crawling, stays above the ground.
inline KeyPose DemoProneBody()
{
    return KeyPose{{{"Bip01", -84, 0},
                    {"Bip01 Spine", 30, 0},
                    {"Bip01 Spine1", 25, 0},
                    {"Bip01 Spine2", 10, 0},
                    {"Bip01 Head", -30, 0},
                    {"Bip01 L UpperArm", -10, 10},
                    {"Bip01 R UpperArm", -10, -10},
                    {"Bip01 L Forearm", 20, 0},
                    {"Bip01 R Forearm", 20, 0}},
                   25.0f};
}
