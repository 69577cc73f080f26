/*
 * Routes each weapon or vehicle question about a possibly null carried item to the running level's
 * WeaponQueries, so callers need neither a null check nor a level lookup. Every call fetches
 * RunningLevel::Weapons() afresh, so the answer follows whichever level is current at that moment,
 * or the no-level answers. A null item gives false, 0, 0.0f or -1, or does nothing.
 * WeaponIsExplosive alone asks the item itself instead of the level.
 */
#include "characters/level/WeaponQueries.h"

#include "characters/objects/CarriedItem.h"
#include "characters/level/RunningLevel.h"

namespace {

// Takes a pointer to a WeaponQueries member, so every yes-or-no query shares this one null check.
bool Ask(bool (WeaponQueries::*query)(CarriedItem&), CarriedItem* item)
{
    return item && (RunningLevel::Weapons().*query)(*item);
}

} // namespace

bool WeaponIsAutomatic(CarriedItem* item) { return Ask(&WeaponQueries::IsAutomatic, item); }
bool WeaponIsAutoRifle(CarriedItem* item) { return Ask(&WeaponQueries::IsAutoRifle, item); }
bool WeaponIsMachineGun(CarriedItem* item) { return Ask(&WeaponQueries::IsMachineGun, item); }

bool WeaponIsExplosive(CarriedItem* item)
{
    // A non-weapon item answers false whatever its IsExplosive would say.
    return item && item->category == CarriedItem::Weapon && item->IsExplosive();
}

int WeaponDropMagazines(CarriedItem* item)
{
    return item ? RunningLevel::Weapons().DropMagazines(*item) : 0;
}

bool WeaponHasScope(CarriedItem* item) { return Ask(&WeaponQueries::HasScope, item); }
bool WeaponIsMelee(CarriedItem* item) { return Ask(&WeaponQueries::IsMelee, item); }
bool WeaponIsAntiTank(CarriedItem* item) { return Ask(&WeaponQueries::IsAntiTank, item); }
bool WeaponIsReloading(CarriedItem* item) { return Ask(&WeaponQueries::IsReloading, item); }
bool WeaponIsOutOfAmmunition(CarriedItem* item) { return Ask(&WeaponQueries::IsOutOfAmmunition, item); }

float WeaponRange(CarriedItem* item)
{
    return item ? RunningLevel::Weapons().Range(*item) : 0.0f;
}

int VehicleTypeOf(CarriedItem* item)
{
    // -1 for a null item matches the "anything else" answer the level gives.
    return item ? RunningLevel::Weapons().VehicleType(*item) : -1;
}

float VehicleHalfLength(CarriedItem* item)
{
    return item ? RunningLevel::Weapons().VehicleHalfLength(*item) : 0.0f;
}

void AimVehicleAt(CarriedItem* item, const Vector3& point)
{
    if (item)
        RunningLevel::Weapons().AimVehicleAt(*item, point);
}

void DriveVehicleTo(CarriedItem* item, const Vector3& point)
{
    if (item)
        RunningLevel::Weapons().DriveVehicleTo(*item, point);
}

void StopVehicle(CarriedItem* item)
{
    if (item)
        RunningLevel::Weapons().StopVehicle(*item);
}

void ResetVehicleTurret(CarriedItem* item)
{
    if (item)
        RunningLevel::Weapons().ResetVehicleTurret(*item);
}

bool VehicleTurretOrientation(CarriedItem* item, Matrix3& out)
{
    // With a null item, out is left untouched and the answer is false.
    return item && RunningLevel::Weapons().VehicleTurretOrientation(*item, out);
}

bool VehicleBlockedAhead(CarriedItem* item, float reach)
{
    return item && RunningLevel::Weapons().VehicleBlockedAhead(*item, reach);
}
