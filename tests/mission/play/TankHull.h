#pragma once

// The demo tank's hull's half extents (its model): 4 across, 7 along.
inline constexpr float kHullHalfWidth = 4.0f, kHullHalfLength = 7.0f;
