#pragma once

// A vector compared coordinate by coordinate, each within a tolerance.

#include "engine/core/Vector.h"

#include <gtest/gtest.h>

namespace coretest {

inline void ExpectNear(const Vector3& actual, const Vector3& expected, float eps = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

} // namespace coretest
