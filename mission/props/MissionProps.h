#pragma once

#include <cstdint>

#include "mission/props/TriggerProps.h"
#include "world/props/Prop.h"

class World;

// The map-object keywords of the mission, registered with the world before it loads. Each row
// names the factory of its handler, so that FindProp tells the kinds apart.
struct MissionPropType {
    char keyword[256];
    PropFactory factory;
};

// 38 rows and a closing row with an empty keyword.
extern const MissionPropType MissionPropTypes[];
constexpr int MissionPropTypeCount = 38;

void RegisterMissionPropTypes(World& world);

// Whether the prop is a vehicle's ("vehicle", "tank", "enemyvehicle", "enemytank").
bool IsVehicleProp(const Prop* prop);
// A vehicle's placed object collides while hidden (the tank hides its own for good, a driven
// vehicle's follows it), so walkers never pass through a vehicle: it gets an "alwayscollide" prop
// unless it has one. No free prop slot for it throws q3DError naming the library entry.
void GiveVehicleCollision(MapObject& object);
