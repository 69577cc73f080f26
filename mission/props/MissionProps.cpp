/*
 * Lists the mission's map-object keywords with their factories and registers them with a world. It
 * also supports vehicles: IsVehicleProp identifies vehicle props by their kind, and
 * GiveVehicleCollision adds an "alwayscollide" prop to a vehicle's object.
 */
#include "mission/props/MissionProps.h"

#include <cstdlib>
#include <cstring>

#include "mission/props/AlarmProp.h"
#include "mission/props/CharacterProps.h"
#include "mission/props/DoorProp.h"
#include "mission/props/DrawDistDensityProp.h"
#include "mission/props/ExplosiveProps.h"
#include "mission/props/LooseItemProp.h"
#include "mission/props/SoundProps.h"
#include "mission/props/TextProxProp.h"
#include "mission/props/VehicleProp.h"
#include "mission/props/destruction/AirstrikeProp.h"
#include "mission/props/destruction/DestroyableProp.h"
#include "world/props/CollisionProps.h"
#include "world/props/PropArena.h"
#include "world/World.h"
#include "world/map/MapObject.h"
#include "world/map/MapDescription.h"
#include "engine/core/q3DError.h"

// Several keywords share one factory (enemy, ally and animal; vehicle and tank; inactive and
// reinforce; looseitem and item), so the kind alone does not tell those keywords apart. The row
// with the empty keyword must stay last.
const MissionPropType MissionPropTypes[] = {
    {"trigger", TriggerPropFactory},
    {"door", DoorPropFactory},
    {"multistart", MultiStartPropFactory},
    {"enemy", CharacterPropFactory},
    {"ally", CharacterPropFactory},
    {"animal", CharacterPropFactory},
    {"vehicle", VehiclePropFactory},
    {"tank", VehiclePropFactory},
    {"enemyvehicle", EnemyVehiclePropFactory},
    {"enemytank", EnemyVehiclePropFactory},
    {"pullalarm", AlarmPropFactory},
    {"stationary", StationaryPropFactory},
    {"inactive", InactivePropFactory},
    {"reinforce", InactivePropFactory},
    {"skills", SkillsPropFactory},
    {"destroyed", DestroyedPropFactory},
    {"destroyable", DestroyablePropFactory},
    {"flagspawn", FlagSpawnPropFactory},
    {"textprox", TextProxPropFactory},
    {"looseitem", LooseItemPropFactory},
    {"item", LooseItemPropFactory},
    {"minefield", MinefieldPropFactory},
    {"neutral", NeutralPropFactory},
    {"soundprox", SoundProxPropFactory},
    {"soundloop", SoundLoopPropFactory},
    {"airstrike", AirstrikePropFactory},
    {"exitzone", ExitZonePropFactory},
    {"explosion", ExplosionPropFactory},
    {"nocollisionalpha", NoCollisionAlphaPropFactory},
    {"nocollision", NoCollisionPropFactory},
    {"soundrand", SoundRandPropFactory},
    {"colmesh", ColMeshPropFactory},
    {"alwayscollide", AlwaysCollidePropFactory},
    {"triggersound", TriggerSoundPropFactory},
    {"triggertext", TriggerTextPropFactory},
    {"playerstart", PlayerStartPropFactory},
    {"swaysoundprox", SwaySoundProxPropFactory},
    {"drawdistdensity", DrawDistDensityPropFactory},
    {"", nullptr},
};

void RegisterMissionPropTypes(World& world)
{
    // Registration stops at the first empty keyword, so any row placed after it is never
    // registered.
    for (const MissionPropType* type = MissionPropTypes; type->keyword[0]; ++type)
        world.RegisterPropKeyword(type->keyword, type->factory);
}

bool IsVehicleProp(const Prop* prop)
{
    // Compares the kind with the factory addresses, so only props made by those two factories
    // count; a null prop gives false.
    return prop && (prop->kind == &VehiclePropFactory || prop->kind == &EnemyVehiclePropFactory);
}

void GiveVehicleCollision(MapObject& object)
{
    // An existing alwayscollide prop makes the call do nothing, so calling it twice adds only one.
    if (object.FindProp(AlwaysCollidePropFactory))
        return;
    // Takes the first empty slot and leaves slots that already hold props alone.
    for (Prop*& slot : object.props)
        if (slot == nullptr) {
            Prop* prop = AlwaysCollidePropFactory();
            if (prop == nullptr)
                throw q3DError("Can't make the ALWAYSCOLLIDE prop of a vehicle");
            // The prop is parsed with a bare keyword line before it is stored, so the object only
            // receives it once it is set up.
            prop->Parse(&object, "alwayscollide");
            slot = prop;
            return;
        }
    // This point is reached only when every slot is filled.
    const LibraryObject* library = object.GetLibraryEntry();
    throw q3DError("Can't add ALWAYSCOLLIDE prop to %s, vehicles need one free prop to initialize",
                   library && library->entry ? library->entry->objectName : "a vehicle object");
}
