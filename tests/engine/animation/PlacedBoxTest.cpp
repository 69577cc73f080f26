// A bone's box placed by its matrix gives the very bounds that placing each of its eight corners
// does, bit for bit, whatever the matrix and the box (mirrors, zero rows, signed zeros, far values).
#include "engine/animation/PlacedBox.h"
#include "engine/core/Quaternion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

Matrix4 Elements(std::initializer_list<float> values)
{
    Matrix4 m;
    std::size_t i = 0;
    for (float v : values)
        m.m[i++] = v;
    return m;
}

} // namespace

TEST(PlacedBox, BoundsMatchEachCornerPlacedAlone)
{
    struct Box {
        Vector3 lo;
        Vector3 hi;
    };
    const Box boxes[] = {
        {{-1.0f, -2.0f, -3.0f}, {1.0f, 2.0f, 3.0f}},
        {{0.1f, 0.7f, -0.3f}, {0.1f, 0.7f, -0.3f}}, // a point
        {{-0.0f, 0.0f, -0.0f}, {0.0f, -0.0f, 0.0f}},
        {{1e-30f, -7.3f, 3e5f}, {2e-30f, 11.9f, 3.1e5f}},
        {{-3.4e38f, -1.0f, 0.0f}, {3.4e38f, 1.0f, 0.0f}},
        {{1e8f, -1e8f, 1.0f}, {1e8f, -1e8f, 3.0f}}, // sums whose order shows
    };
    Matrix4 rotation;
    rotation.FromQuaternion(Quaternion(0.18257419f, 0.36514837f, 0.54772256f, 0.73029674f));
    rotation.SetTranslation(Vector3(4.25f, -1.5f, 0.3f));
    const Matrix4 matrices[] = {
        Matrix4(),
        rotation,
        Elements({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0.5f, 0, -0.0f, 1}), // mirrored
        Elements({0, 0, 0, 0, 0.3f, -2.1f, 0.7f, 0, 0, 0, 0, 0, 0, 0, 0, 1}), // flattened to a line
        Elements({1e20f, -1e-20f, 3, 0, -0.0f, 1e-3f, 1e3f, 0, 7, -7, 0.1f, 0, -1e10f, 1e10f, 0, 1}),
        Elements({1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, -1, 2, 1e8f, 1}), // every axis into each
    };
    const BoundingBox starts[] = {BoundingBox(), BoundingBox(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f)),
                                  BoundingBox(Vector3(0.0f, 0.0f, 0.0f), Vector3(-0.0f, -0.0f, -0.0f))};
    int index = 0;
    for (const Box& box : boxes) {
        for (const Matrix4& matrix : matrices) {
            for (const BoundingBox& start : starts) {
                BoundingBox expected = start;
                for (int corner = 0; corner < 8; ++corner)
                    expected.AddTransformedPoint(Vector3((corner & 1) ? box.hi.x : box.lo.x,
                                                         (corner & 2) ? box.hi.y : box.lo.y,
                                                         (corner & 4) ? box.hi.z : box.lo.z),
                                                 matrix);
                BoundingBox actual = start;
                AddPlacedBox(actual, box.lo, box.hi, matrix);
                EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0) << "case " << index;
                ++index;
            }
        }
    }
}
