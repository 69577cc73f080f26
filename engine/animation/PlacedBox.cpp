/*
 * Grows a box so it holds an axis-aligned box after a matrix moves it. Each input end times a
 * matrix row is worked out once; then each of the eight corners adds one product per axis and the
 * translation.
 */
#include "engine/animation/PlacedBox.h"

#include <algorithm>

void AddPlacedBox(BoundingBox& bounds, const Vector3& lo, const Vector3& hi, const Matrix4& matrix)
{
    const float* m = matrix.m;
    // [end of the box][output axis]: an input axis's two ends times the matrix row of that axis.
    float xs[2][3];
    float ys[2][3];
    float zs[2][3];
    for (int axis = 0; axis < 3; ++axis) {
        xs[0][axis] = lo.x * m[axis];
        xs[1][axis] = hi.x * m[axis];
        ys[0][axis] = lo.y * m[4 + axis];
        ys[1][axis] = hi.y * m[4 + axis];
        zs[0][axis] = lo.z * m[8 + axis];
        zs[1][axis] = hi.z * m[8 + axis];
    }
    for (int corner = 0; corner < 8; ++corner) {
        // Bit 0 picks the x end, bit 1 the y end and bit 2 the z end: corner 5 (binary 101) is hi
        // x, lo y, hi z.
        const int x = corner & 1;
        const int y = (corner >> 1) & 1;
        const int z = (corner >> 2) & 1;
        // Entries 12 to 14 are the translation row.
        const Vector3 p(xs[x][0] + ys[y][0] + zs[z][0] + m[12], xs[x][1] + ys[y][1] + zs[z][1] + m[13],
                        xs[x][2] + ys[y][2] + zs[z][2] + m[14]);
        bounds.min = Vector3(std::min(bounds.min.x, p.x), std::min(bounds.min.y, p.y), std::min(bounds.min.z, p.z));
        bounds.max = Vector3(std::max(bounds.max.x, p.x), std::max(bounds.max.y, p.y), std::max(bounds.max.z, p.z));
    }
}
