#include "mission/input/UseTarget.h"

#include "characters/body/Character.h"
#include "characters/objects/CarriedItem.h"
#include "engine/core/Geometry.h"
#include "engine/core/HitResult.h"
#include "engine/mesh/qMesh.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "mission/input/LevelPicks.h"
#include "mission/loading/MissionLevel.h"
#include "mission/services/MissionVehicles.h"
#include "world/PickResult.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <utility>

bool GetUseRay(const LevelPicks& picks, Character& user, HitResult& ray)
{
    if (!picks.GetCenterRay(ray))
        return false;
    // The centre ray starts 3 along from the camera; the use's starts where it passes the eye.
    const Vector3 eye = user.GetAimNode().world.GetTranslation();
    const float along = (eye - ray.origin).Dot(ray.direction);
    ray.origin = ray.origin + ray.direction * std::max(along, -3.0f);
    return true;
}

namespace {

// How far along the user's flat facing his feet meet the vehicle's footprint (its body's bounds
// in its own axes), kNoHit when they miss it or it stands a storey above or below him.
float FacingDistance(const Character& user, const Vector3& facing, PassengerVehicleItem& vehicle)
{
    if (!vehicle.body || !vehicle.bodyMesh)
        return kNoHit;
    const Vector3 centre = vehicle.body->position;
    if (std::fabs(centre.y - user.position.y) > UseTarget::FacingHeight)
        return kNoHit;
    const Matrix3& turn = vehicle.body->rotation;
    const BoundingBox box = vehicle.bodyMesh->GetBoundingBox();
    float nearest = 0.0f, farthest = kNoHit;
    // The footprint's two slabs: across (the body's right) and along (its forward).
    for (const int row : {0, 2}) {
        Vector3 axis(turn(row, 0), 0.0f, turn(row, 2));
        if (axis.LengthSquared() <= 0.0f)
            return kNoHit;
        axis.Normalize();
        const float at = (user.position - centre).Dot(axis);
        const float way = facing.Dot(axis);
        const float low = row == 0 ? box.min.x : box.min.z, high = row == 0 ? box.max.x : box.max.z;
        if (std::fabs(way) < 1e-6f) {
            if (at < low || at > high)
                return kNoHit;
            continue;
        }
        float enter = (low - at) / way, leave = (high - at) / way;
        if (enter > leave)
            std::swap(enter, leave);
        nearest = std::max(nearest, enter);
        farthest = std::min(farthest, leave);
    }
    return nearest <= farthest ? nearest : kNoHit;
}

// A vehicle the user stands beside and faces, within a vehicle's reach: a big, low body that the
// crosshair passes over when he looks level, or falls short of when he looks down before it.
PassengerVehicleItem* FacedVehicle(const MissionLevel& level, Character& user, const HitResult& ray, float& distance)
{
    distance = kNoHit;
    Vector3 facing(ray.direction.x, 0.0f, ray.direction.z);
    if (!level.vehicles || facing.LengthSquared() <= 0.0f)
        return nullptr;
    facing.Normalize();
    PassengerVehicleItem* faced = nullptr;
    for (PassengerVehicleItem* vehicle : level.vehicles->All()) {
        if (vehicle->owner == &user)
            continue;
        const float along = FacingDistance(user, facing, *vehicle);
        if (along < UseTarget::VehicleReach && along < distance) {
            distance = along;
            faced = vehicle;
        }
    }
    if (!faced || !level.world)
        return faced;
    // A wall between him and the vehicle keeps it out of reach.
    HitResult wall;
    wall.origin = ray.origin;
    wall.direction = facing;
    PickResult hit;
    if (level.world->PickObjects(wall, &hit, distance, nullptr) && hit.distance < distance &&
        level.vehicles->ForObject(hit.object) != faced)
        return nullptr;
    return faced;
}

} // namespace

namespace {

UseTarget UnderCrosshair(LevelPicks& picks, const MissionLevel& level, Character& user, int characterFilter, const HitResult& ray)
{
    UseTarget target;
    HitResult itemRay = ray;
    CarriedItem* item = picks.RayCastItems(itemRay);
    HitResult characterRay = ray;
    Character* character = picks.RayCastObjects(characterRay, &user, characterFilter);
    const float itemDistance = item ? itemRay.distance : kNoHit;
    const float characterDistance = character ? characterRay.distance : kNoHit;
    if (item && itemDistance <= characterDistance) {
        target.item = item;
        target.distance = itemDistance;
    } else if (character) {
        target.character = character;
        target.distance = characterDistance;
    }
    if (level.world) {
        HitResult worldRay = ray;
        PickResult hit;
        const float sight = std::max(UseTarget::Sight, target.distance < kNoHit ? target.distance : 0.0f);
        if (level.world->Pick(worldRay, &hit, sight, nullptr) && hit.distance < target.distance) {
            // The world stands nearer: a map object, or the ground that hides what lies beyond.
            target = UseTarget();
            target.object = hit.object;
            target.distance = hit.distance;
            if (hit.object && level.vehicles)
                target.vehicle = level.vehicles->ForObject(hit.object);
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

} // namespace

UseTarget FindUseTarget(LevelPicks& picks, const MissionLevel& level, Character& user, int characterFilter)
{
    HitResult ray;
    if (!GetUseRay(picks, user, ray))
        return UseTarget();
    UseTarget target = UnderCrosshair(picks, level, user, characterFilter, ray);
    if (target.inReach)
        return target;
    float distance = kNoHit;
    if (PassengerVehicleItem* vehicle = FacedVehicle(level, user, ray, distance)) {
        target = UseTarget();
        target.vehicle = vehicle;
        target.distance = distance;
        target.inReach = true;
    }
    return target;
}
