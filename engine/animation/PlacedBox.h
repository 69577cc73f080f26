#pragma once

#include "engine/core/Geometry.h"
#include "engine/core/Matrix.h"

// Adds the eight corners of the box [lo, hi] as the matrix places them to bounds. The same sums
// as Matrix4::TransformPoint of each corner, added in the same order: each product of a box end
// and a matrix entry is worked out once instead of for each of the four corners sharing it.
// Model bounds are fitted to every bone's box on each update, so this runs hundreds of times per
// model and frame.
void AddPlacedBox(BoundingBox& bounds, const Vector3& lo, const Vector3& hi, const Matrix4& matrix);
