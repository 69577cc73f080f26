#include "mission/input/UseTarget.h"

#include "characters/body/Character.h"
#include "characters/objects/CarriedItem.h"
#include "engine/core/HitResult.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "mission/MissionState.h"
#include "mission/services/MissionVehicles.h"
#include "world/PickResult.h"
#include "world/World.h"

#include <algorithm>

bool GetUseRay(const MissionState& mission, Character& user, HitResult& ray)
{
    if (!mission.GetCenterRay(ray))
        return false;
    // The centre ray starts 3 along from the camera; the use's starts where it passes the eye.
    const Vector3 eye = user.GetAimNode().world.GetTranslation();
    const float along = (eye - ray.origin).Dot(ray.direction);
    ray.origin = ray.origin + ray.direction * std::max(along, -3.0f);
    return true;
}

UseTarget FindUseTarget(MissionState& mission, Character& user, int characterFilter)
{
    UseTarget target;
    HitResult ray;
    if (!GetUseRay(mission, user, ray))
        return target;
    HitResult itemRay = ray;
    CarriedItem* item = mission.RayCastItems(itemRay);
    HitResult characterRay = ray;
    Character* character = mission.RayCastObjects(characterRay, &user, characterFilter);
    const float itemDistance = item ? itemRay.distance : kNoHit;
    const float characterDistance = character ? characterRay.distance : kNoHit;
    if (item && itemDistance <= characterDistance) {
        target.item = item;
        target.distance = itemDistance;
    } else if (character) {
        target.character = character;
        target.distance = characterDistance;
    }
    if (mission.level.world) {
        HitResult worldRay = ray;
        PickResult hit;
        const float sight = std::max(UseTarget::Sight, target.distance < kNoHit ? target.distance : 0.0f);
        if (mission.level.world->Pick(worldRay, &hit, sight, nullptr) && hit.distance < target.distance) {
            // The world stands nearer: a map object, or the ground that hides what lies beyond.
            target = UseTarget();
            target.object = hit.object;
            target.distance = hit.distance;
            if (hit.object && mission.level.vehicles)
                target.vehicle = mission.level.vehicles->ForObject(hit.object);
            target.inReach = hit.object &&
                             hit.distance < (target.vehicle ? UseTarget::VehicleReach : UseTarget::MapObjectReach);
            return target;
        }
    }
    // A vehicle met as an item (the tank, whose placed object stays hidden) and an item mounted
    // on a vehicle (the launcher on the truck's bed) are reached as far as a vehicle.
    target.vehicle = dynamic_cast<PassengerVehicleItem*>(target.item);
    const bool vehicleReach = target.vehicle || (target.item && target.item->mounted);
    target.inReach = target.distance < (vehicleReach ? UseTarget::VehicleReach : UseTarget::GameObjectReach);
    return target;
}
