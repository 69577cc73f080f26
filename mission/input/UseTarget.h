#pragma once

#include "engine/core/MathConstants.h"

class CarriedItem;
class Character;
class MapObject;
class LevelPicks;
class MissionLevel;
class PassengerVehicleItem;
struct HitResult;

// What "Use Item in World" would act on: the nearest of the map object, the loose item and the
// character met along the crosshair's ray from the user's eye, and whether the use reaches it.
// The use key and the HUD's label both ask, so that the label offers what the key does.
struct UseTarget {
    MapObject* object = nullptr;
    CarriedItem* item = nullptr;
    Character* character = nullptr;
    // The vehicle that the object or the item stands for (a parked car's placed object, the
    // tank met as an item), null for none.
    PassengerVehicleItem* vehicle = nullptr;
    float distance = kNoHit;
    bool inReach = false;

    // Reaches from the eye: a vehicle or an item mounted on one, another map object, a loose
    // item or a character.
    static constexpr float VehicleReach = 18.0f;
    static constexpr float MapObjectReach = 18.0f;
    static constexpr float GameObjectReach = 10.0f;
    // A vehicle the user faces counts within this height of his feet.
    static constexpr float FacingHeight = 8.0f;
    // How far along the ray the world is looked at for the label of something out of reach.
    static constexpr float Sight = 100.0f;
};

// The centre ray begun at the user's eye: in the third-person view the camera stands behind him,
// and nothing between it and him is within his reach. False without a camera.
bool GetUseRay(const LevelPicks& picks, Character& user, HitResult& ray);

// The target under the user's crosshair; characterFilter as LevelPicks::RayCastObjects takes it
// (-1 every character). When nothing there is within reach, a vehicle he stands beside and faces
// is the target: its footprint met along his flat facing within a vehicle's reach.
UseTarget FindUseTarget(LevelPicks& picks, const MissionLevel& level, Character& user, int characterFilter);
