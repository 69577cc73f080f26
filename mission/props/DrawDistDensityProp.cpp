/*
 * Parses "drawdistdensity" props as "drawdist" ones, except that at world density level 0 every
 * even-numbered one is rejected.
 */
#include "mission/props/DrawDistDensityProp.h"

#include "world/props/PropArena.h"
#include "world/World.h"

std::uint32_t DrawDistDensityProp::Parse(MapObject* object, const char* line)
{
    if (World* world = World::Current()) {
        // The counter rises at every density level and starts at 1, so the second, fourth and
        // later even ones are the ones dropped.
        const int count = ++world->drawDistDensityCounter;
        if (world->objectDensityLevel == 0 && count % 2 == 0)
            return PropReject;
    }
    return DrawDistProp::Parse(object, line);
}

Prop* DrawDistDensityPropFactory() { return MakeArenaProp<DrawDistDensityProp>(&DrawDistDensityPropFactory); }
