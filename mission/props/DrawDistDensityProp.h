#pragma once

#include <cstdint>

#include "world/props/PropClasses.h"

// "drawdistdensity" <distance> [reference]: the world's "drawdist" prop, thinned with the object
// density: while the world's density level is 0 every second one of these props (by the count
// since the map began) leaves its object out of the level.
class DrawDistDensityProp : public DrawDistProp {
public:
    std::uint32_t Parse(MapObject* object, const char* line) override;
};

Prop* DrawDistDensityPropFactory();
