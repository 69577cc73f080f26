/*
 * Answers weapon and vehicle questions about any carried item so callers need not cast it. Weapon
 * queries go through AsWeapon, which checks the category before the dynamic cast, and give false,
 * 0 or the item's own count for anything else. Vehicle queries cast to the vehicle class they need
 * and return a neutral value or do nothing for other items.
 */
#include "items/WeaponItemQueries.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Geometry.h"
#include "engine/mesh/qMesh.h"
#include "items/WeaponItem.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "items/vehicles/TankVehicleItem.h"

namespace {

WeaponItem* AsWeapon(CarriedItem& item)
{
    // The cast runs only for items whose category says weapon; an item of another category yields
    // null even when it derives from WeaponItem.
    return item.category == CarriedItem::Weapon ? dynamic_cast<WeaponItem*>(&item) : nullptr;
}

template <bool (WeaponItem::*Test)()>
bool Ask(CarriedItem& item)
{
    WeaponItem* weapon = AsWeapon(item);
    // Calls the weapon's virtual test through the member pointer; non-weapons answer false.
    return weapon && (weapon->*Test)();
}

} // namespace

bool WeaponItemQueries::IsAutomatic(CarriedItem& item) { return Ask<&WeaponItem::IsAutomatic>(item); }
// IsAutoRifle answers with IsSMG and IsMachineGun with IsLMG.
bool WeaponItemQueries::IsAutoRifle(CarriedItem& item) { return Ask<&WeaponItem::IsSMG>(item); }
bool WeaponItemQueries::IsMachineGun(CarriedItem& item) { return Ask<&WeaponItem::IsLMG>(item); }
bool WeaponItemQueries::HasScope(CarriedItem& item) { return Ask<&WeaponItem::HasScope>(item); }
bool WeaponItemQueries::IsMelee(CarriedItem& item) { return Ask<&WeaponItem::IsMelee>(item); }
bool WeaponItemQueries::IsAntiTank(CarriedItem& item) { return Ask<&WeaponItem::IsAntiTank>(item); }
bool WeaponItemQueries::IsReloading(CarriedItem& item) { return Ask<&WeaponItem::IsReloading>(item); }

bool WeaponItemQueries::IsOutOfAmmunition(CarriedItem& item)
{
    WeaponItem* weapon = AsWeapon(item);
    // A weapon with unlimited magazines, -1, never counts as out.
    return weapon && weapon->GetCartridges() == 0 && weapon->GetMagazines() == 0;
}

float WeaponItemQueries::Range(CarriedItem& item)
{
    WeaponItem* weapon = AsWeapon(item);
    return weapon ? weapon->GetRange() : 0.0f;
}

int WeaponItemQueries::DropMagazines(CarriedItem& item)
{
    WeaponItem* weapon = AsWeapon(item);
    // Non-weapons report their own magazine count instead.
    return weapon ? weapon->GetDropMagazines() : item.GetMagazines();
}

int WeaponItemQueries::VehicleType(CarriedItem& item)
{
    auto* vehicle = dynamic_cast<PassengerVehicleItem*>(&item);
    // Items that are not passenger vehicles give -1.
    return vehicle ? vehicle->GetVehicleType() : -1;
}
float WeaponItemQueries::VehicleHalfLength(CarriedItem& item)
{
    auto* vehicle = dynamic_cast<VehicleItem*>(&item);
    if (!vehicle || !vehicle->bodyMesh)
        return 0.0f;
    const BoundingBox box = vehicle->bodyMesh->GetBoundingBox();
    // The test also rejects boxes with a NaN bound, since any comparison with NaN is false.
    if (!(box.max.z >= box.min.z)) // an empty mesh has no extent
        return 0.0f;
    // Example: z from -2.5 to 3 gives 3, the longer side of the body's origin.
    return std::max(std::fabs(box.min.z), std::fabs(box.max.z));
}

void WeaponItemQueries::AimVehicleAt(CarriedItem& item, const Vector3& point)
{
    // Only a tank has a gun to turn; a passenger vehicle's crew has nothing to aim.
    if (auto* tank = dynamic_cast<TankVehicleItem*>(&item))
        tank->AimAt(point);
}

// The vehicle keeps its controls from frame to frame, so a computer driver sets all of them.
void WeaponItemQueries::DriveVehicleTo(CarriedItem& item, const Vector3& point)
{
    auto* vehicle = dynamic_cast<PassengerVehicleItem*>(&item);
    if (!vehicle)
        return;
    VehicleControls& controls = vehicle->Controls();
    // The handbrake is released here, unlike StopVehicle, which leaves it to SetHandbrake.
    controls.forward = controls.backward = controls.left = controls.right = controls.handbrake = 0;
    vehicle->SteerTowards(point.x, point.y, point.z);
}

void WeaponItemQueries::StopVehicle(CarriedItem& item)
{
    auto* vehicle = dynamic_cast<PassengerVehicleItem*>(&item);
    if (!vehicle)
        return;
    VehicleControls& controls = vehicle->Controls();
    controls.forward = controls.backward = controls.left = controls.right = 0;
    vehicle->SetHandbrake();
}

void WeaponItemQueries::ResetVehicleTurret(CarriedItem& item)
{
    // Only tanks have a gun; the target becomes the unit vector along z.
    if (auto* tank = dynamic_cast<TankVehicleItem*>(&item))
        tank->gun.targetDirection = Vector3(0.0f, 0.0f, 1.0f);
}

bool WeaponItemQueries::VehicleTurretOrientation(CarriedItem& item, Matrix3& out)
{
    auto* tank = dynamic_cast<TankVehicleItem*>(&item);
    MeshNode* turret = tank ? tank->GetTurretPart() : nullptr;
    if (!turret)
        return false;
    out.FromMatrix4(turret->world);
    return true;
}

bool WeaponItemQueries::VehicleBlockedAhead(CarriedItem& item, float reach)
{
    auto* own = dynamic_cast<VehicleItem*>(&item);
    if (!own || !own->body)
        return false;
    // From above the chassis, so the ground and low kerbs do not count.
    const Vector3 origin = own->body->position + Vector3(0.0f, 2.0f, 0.0f);
    const Vector3 forward = own->GetForward();
    for (VehicleItem* other : VehicleItem::AllVehicles()) {
        if (other == own || !other->body || !other->bodyMesh)
            continue;
        const BoundingBox box = other->bodyMesh->GetBoundingBox();
        if (box.IsEmpty())
            continue;
        // Into the other body's frame: its rotation is a pure turn, so the transpose undoes it.
        const Matrix3 undo = other->body->rotation.Transpose();
        HitResult hit;
        // Origin and direction are moved into the other body's frame, so the ray is tested against
        // that body's own bounding box.
        hit.origin = undo.Transform(origin - other->body->position);
        hit.direction = undo.Transform(forward);
        // Only hits in front of the vehicle and closer than reach count; with reach 10 a hit at 12
        // is ignored.
        if (box.IntersectRay(hit) && hit.distance >= 0.0f && hit.distance < reach)
            return true;
    }
    return false;
}
