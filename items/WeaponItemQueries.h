#pragma once

#include "characters/level/WeaponQueries.h"

// Answers the AI's weapon questions from the item classes: the kind tests and the range of a held
// weapon. Only a weapon answers the kind tests: an item of another category is none of the kinds.
// A held vehicle answers its type, and a tank turns its gun to the point it is aimed at.
class WeaponItemQueries final : public WeaponQueries {
public:
    bool IsAutomatic(CarriedItem& item) override;
    bool IsAutoRifle(CarriedItem& item) override;
    bool IsMachineGun(CarriedItem& item) override;
    bool HasScope(CarriedItem& item) override;
    bool IsMelee(CarriedItem& item) override;
    bool IsAntiTank(CarriedItem& item) override;
    bool IsReloading(CarriedItem& item) override;
    bool IsOutOfAmmunition(CarriedItem& item) override;
    float Range(CarriedItem& item) override;
    int DropMagazines(CarriedItem& item) override;
    int VehicleType(CarriedItem& item) override;
    float VehicleHalfLength(CarriedItem& item) override;
    void AimVehicleAt(CarriedItem& item, const Vector3& point) override;
    void DriveVehicleTo(CarriedItem& item, const Vector3& point) override;
    void StopVehicle(CarriedItem& item) override;
    void ResetVehicleTurret(CarriedItem& item) override;
    bool VehicleTurretOrientation(CarriedItem& item, Matrix3& out) override;
    bool VehicleBlockedAhead(CarriedItem& item, float reach) override;
};
