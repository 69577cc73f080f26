#pragma once

#include <algorithm>
#include <cmath>

#include "engine/core/Geometry.h"
#include "engine/core/Vector.h"

// The box and radius of positions taken one at a time. Runs gathered apart and merged in their
// order give what one gathering of all of them in that order gives, bit for bit: a tie keeps the
// earlier value (which of -0 and +0 stays), and a NaN never replaces one.
struct MeshBounds {
    BoundingBox box;
    float farthest = 0.0f; // the largest squared length; one root at the end keeps the order

    void Add(const Vector3& p)
    {
        farthest = std::max(farthest, p.LengthSquared());
        for (int axis = 0; axis < 3; ++axis) {
            box.min[axis] = std::min(box.min[axis], p[axis]);
            box.max[axis] = std::max(box.max[axis], p[axis]);
        }
    }
    // Takes in the positions gathered after this run's.
    void Merge(const MeshBounds& later)
    {
        farthest = std::max(farthest, later.farthest);
        for (int axis = 0; axis < 3; ++axis) {
            box.min[axis] = std::min(box.min[axis], later.box.min[axis]);
            box.max[axis] = std::max(box.max[axis], later.box.max[axis]);
        }
    }
    float Radius() const { return std::sqrt(farthest); }
};
