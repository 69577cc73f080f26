#pragma once

class CarriedItem;
struct Matrix3;
struct Vector3;

// What the AI asks of a held weapon or vehicle beyond the carried-item face. The item classes sit
// beside the characters, so the running level hands over their answers (items/WeaponItemQueries.h).
class WeaponQueries {
public:
    virtual ~WeaponQueries() = default;

    virtual bool IsAutomatic(CarriedItem& item) = 0; // fires automatically (automatic rifles, LMG)
    virtual bool IsAutoRifle(CarriedItem& item) = 0; // an automatic rifle proper
    virtual bool IsMachineGun(CarriedItem& item) = 0; // the light machine gun
    virtual bool HasScope(CarriedItem& item) = 0;
    virtual bool IsMelee(CarriedItem& item) = 0;
    virtual bool IsAntiTank(CarriedItem& item) = 0;
    virtual bool IsReloading(CarriedItem& item) = 0;
    // A weapon with no cartridge left in it and no magazine to load.
    virtual bool IsOutOfAmmunition(CarriedItem& item) = 0;
    virtual float Range(CarriedItem& item) = 0;
    // The spare magazines a weapon keeps when a dead enemy drops it (a draw of the shared generator).
    virtual int DropMagazines(CarriedItem& item) = 0;
    // The vehicle type of a held vehicle (0 passenger vehicle, 1 tank), -1 for anything else.
    virtual int VehicleType(CarriedItem& item) = 0;
    // How far a vehicle's body reaches from its centre along its length (to the farther of its
    // front and back); 0 for anything else.
    virtual float VehicleHalfLength(CarriedItem& item) = 0;
    // A held vehicle's gun turned towards the point.
    virtual void AimVehicleAt(CarriedItem& item, const Vector3& point) = 0;
    // A computer driver's controls for this frame: drive on towards a ground point, or brake.
    virtual void DriveVehicleTo(CarriedItem& item, const Vector3& point) = 0;
    virtual void StopVehicle(CarriedItem& item) = 0;
    // A tank's gun aimed straight ahead again; other items are left as they are.
    virtual void ResetVehicleTurret(CarriedItem& item) = 0;
    // A tank's turret axes in the world; false for other items.
    virtual bool VehicleTurretOrientation(CarriedItem& item, Matrix3& out) = 0;
    // Whether another vehicle's body lies ahead of a held vehicle closer than reach.
    virtual bool VehicleBlockedAhead(CarriedItem& item, float reach) = 0;
};

// The running level's answers; a null item is none of the kinds, has no range and no magazines.
bool WeaponIsAutomatic(CarriedItem* item);
bool WeaponIsAutoRifle(CarriedItem* item);
bool WeaponIsMachineGun(CarriedItem* item);
// Rockets, grenades and mounted launchers (a weapon whose IsExplosive answers true).
bool WeaponIsExplosive(CarriedItem* item);
int WeaponDropMagazines(CarriedItem* item);
bool WeaponHasScope(CarriedItem* item);
bool WeaponIsMelee(CarriedItem* item);
bool WeaponIsAntiTank(CarriedItem* item);
bool WeaponIsReloading(CarriedItem* item);
bool WeaponIsOutOfAmmunition(CarriedItem* item);
float WeaponRange(CarriedItem* item);
int VehicleTypeOf(CarriedItem* item);
float VehicleHalfLength(CarriedItem* item);
void AimVehicleAt(CarriedItem* item, const Vector3& point);
void DriveVehicleTo(CarriedItem* item, const Vector3& point);
void StopVehicle(CarriedItem* item);
void ResetVehicleTurret(CarriedItem* item);
bool VehicleTurretOrientation(CarriedItem* item, Matrix3& out);
bool VehicleBlockedAhead(CarriedItem* item, float reach);
