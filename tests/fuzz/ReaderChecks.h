#pragma once

// Checks that several readers' entries make of what a reader accepted.

#include "engine/core/Matrix.h"
#include "engine/core/Vector.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace readers::checks {

inline bool Finite(float value) { return std::isfinite(value); }
inline bool Finite(const Vector3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
inline bool Finite(const Matrix3& m)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (!Finite(m(row, column)))
                return false;
    return true;
}

// A fixed text field that ends inside its size.
inline bool Terminated(const char* text, std::size_t size) { return std::memchr(text, '\0', size) != nullptr; }

// The room a saved block or object is written into again.
inline constexpr std::uint32_t kBufferSize = 1u << 20;

} // namespace readers::checks
