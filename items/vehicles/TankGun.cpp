/*
 * Aims and fires a tank's gun in the vehicle body's frame. AimAt sets a target direction. Each
 * Step then turns the turret in yaw towards it and, once the turret is aligned, turns the gun in
 * elevation. Step fires when the gun is aligned, reloaded and the trigger is held, or when a
 * forced shot is pending. BeginUse holds the trigger, refusing unforced use while the lock timer
 * runs or the reload is incomplete, and RunLock counts that timer down only while both parts are
 * aligned. Save and Load write and read the aiming state as a versioned block.
 */
#include "items/vehicles/TankGun.h"

#include <algorithm>
#include <cmath>

#include "engine/core/q3DError.h"
#include "engine/serial/SaveStream.h"

namespace {

constexpr float kDegreesPerRadian = 57.295776f;

float AngleBetween(const Vector3& a, const Vector3& b)
{
    // The clamp keeps acos defined when rounding puts the dot product of two unit vectors just
    // past ±1; the result is in radians, 0..π.
    return std::acos(std::clamp(a.x * b.x + a.y * b.y + a.z * b.z, -1.0f, 1.0f));
}

bool IsUnit(const Vector3& v)
{
    // Compares the squared length with 1, so a length of 1.004 (squared 1.008) passes and a length
    // of 1.01 (squared 1.0201) fails.
    return std::fabs(v.x * v.x + v.y * v.y + v.z * v.z - 1.0f) < 0.01f;
}

bool IsRotation(const Matrix3& m)
{
    // A rotation times its transpose is the identity; each element may be off by up to 0.01.
    const Matrix3 product = m * m.Transpose();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (std::fabs(product(row, column) - (row == column ? 1.0f : 0.0f)) > 0.01f)
                return false;
    return true;
}

} // namespace

void TankGun::AimAt(const Vector3& bodyDirection)
{
    Vector3 direction = bodyDirection;
    // A zero, infinite or NaN direction leaves the previous target and the lock state unchanged.
    if (direction.Length() <= 0.0f || !std::isfinite(direction.Length()))
        return;
    direction.Normalize();
    targetDirection = direction;
    // Every new aim restarts the lock countdown and makes Step align the turret and the gun again.
    lockTimer = kLockTime;
    turretAligned = false;
    gunAligned = false;
}

bool TankGun::BeginUse(bool forced, bool enemyDriver)
{
    // A forced request is recorded even when the checks below refuse it, so Step fires it without
    // regard to alignment or reload.
    if (forced)
        fireRequested = true;
    // An enemy driver skips the lock wait.
    if (enemyDriver)
        lockTimer = 0.0f;
    if (!forced && (lockTimer > 0.0f || reloadProgress < kReloadTime))
        return false;
    triggerHeld = true;
    return true;
}

Matrix3 TankGun::TurretRotation() const
{
    const float c = std::cos(turretYaw), s = std::sin(turretYaw);
    Matrix3 m;
    m(0, 0) = c, m(0, 2) = -s;
    m(2, 0) = s, m(2, 2) = c;
    return m;
}

Matrix3 TankGun::GunRotation() const
{
    const float c = std::cos(gunElevation), s = std::sin(gunElevation);
    Matrix3 m;
    m(1, 1) = c, m(1, 2) = s;
    m(2, 1) = -s, m(2, 2) = c;
    return m;
}

Vector3 TankGun::GunDirectionInBody() const
{
    return (GunRotation() * TurretRotation()).Transform(Vector3(0.0f, 0.0f, 1.0f));
}

namespace {

// The angle of a body-frame direction from the body's forward axis, 0..180 degrees, whichever side.
float BearingFromForward(const Vector3& direction)
{
    const float length = direction.Length();
    // Written as a negated test so that a NaN length also gives 0.
    if (!(length > 0.0f))
        return 0.0f;
    return std::acos(std::clamp(direction.z / length, -1.0f, 1.0f)) * kDegreesPerRadian;
}

} // namespace

float TankGun::TargetBearing() const { return BearingFromForward(targetDirection); }

float TankGun::TurretBearing() const { return BearingFromForward(turretForward); }

void TankGun::RunLock(float elapsed)
{
    // The countdown pauses while the turret or gun is still turning, so a shot waits for the full
    // lock time spent on target.
    if (turretAligned && gunAligned && lockTimer > 0.0f)
        lockTimer -= elapsed;
}

bool TankGun::Step(float elapsed)
{
    turretMoving = false;
    turretTurning = false;

    if (!turretAligned) {
        Vector3 flat(targetDirection.x, 0.0f, targetDirection.z);
        // Only the target's horizontal part matters for yaw; a target straight up or down has no
        // flat part and counts as aligned.
        const float angle = flat.Length() > 0.0f ? AngleBetween(flat * (1.0f / flat.Length()), turretForward) : 0.0f;
        if (angle <= kAlignedAngle) {
            turretAligned = true;
        } else {
            // Positive when the turret points to the right of the target.
            const float side = flat.z * turretForward.x - flat.x * turretForward.z;
            // The step is the smaller of the remaining angle and the rate times elapsed, so the
            // turret never overshoots: with 0.05 rad left and a larger per-frame step, it turns
            // exactly 0.05.
            turretYaw += (side > 0.0f ? -1.0f : 1.0f) * std::min(angle, elapsed * kTurretRate);
            // Keeps yaw in −π..π: a yaw of 3.3 becomes 3.3 − 6.283 = −2.983.
            turretYaw = std::remainder(turretYaw, 6.2831855f);
            turretForward = TurretRotation().Transform(Vector3(0.0f, 0.0f, 1.0f));
            turretMoving = true;
            turretTurning = true;
        }
    }
    if (turretAligned && !gunAligned) {
        // The target in the turret's frame, in its vertical plane.
        Vector3 local = TurretRotation().Transpose().Transform(targetDirection);
        // Dropping x projects the target onto the turret's vertical plane, leaving only the
        // elevation to match.
        local.x = 0.0f;
        float step = 0.0f;
        if (local.Length() > 0.0f) {
            local.Normalize();
            const Vector3 gun = GunRotation().Transform(Vector3(0.0f, 0.0f, 1.0f));
            const float angle = AngleBetween(local, gun);
            if (angle > kAlignedAngle) {
                step = std::min(angle, elapsed * kGunRate);
                // The target above the gun's line raises it (a lower elevation).
                if (local.y * gun.z - local.z * gun.y > 0.0f)
                    step = -step;
            }
        }
        // A target beyond the elevation limits is never reached: the gun stays at its limit, still
        // turning, and only a forced shot goes off.
        if (step != 0.0f) {
            gunElevation = std::clamp(gunElevation + step, kHighestElevation, kLowestElevation);
            gunForward = GunDirectionInBody();
            turretMoving = true;
        } else {
            gunAligned = true;
        }
    }
    // The moving and idle times run one at a time; each starts again from zero when the other
    // state begins.
    if (turretMoving) {
        turretIdleTime = 0.0f;
        turretMovingTime += elapsed;
    } else if (turretAligned && gunAligned) {
        turretMovingTime = 0.0f;
        turretIdleTime += elapsed;
    }
    // The reload fills up to kReloadTime whether or not the gun is aiming.
    reloadProgress = std::min(reloadProgress + elapsed, kReloadTime);

    // The lock timer is not checked here; BeginUse enforces it before setting triggerHeld.
    const bool ready = turretAligned && gunAligned && reloadProgress >= kReloadTime && triggerHeld;
    // A forced request fires without alignment or a full reload; with no shells nothing fires and
    // the request stays pending.
    if (!(ready || fireRequested) || shells <= 0)
        return false;
    // Returns true only for the frame a shell is spent.
    --shells;
    reloadProgress = 0.0f;
    fireRequested = false;
    triggerHeld = false;
    return true;
}

void TankGun::Save(SaveStream* stream) const
{
    // Block version, which Load requires to be 1; the field order here must match Load's reads
    // exactly.
    stream->WriteInt32(1);
    stream->WriteVector3(targetDirection);
    stream->WriteVector3(turretForward);
    stream->WriteVector3(gunForward);
    stream->WriteFloat(gunElevation);
    stream->WriteBool(turretAligned);
    stream->WriteBool(gunAligned);
    // The rotations are built from yaw and elevation; Load recovers the yaw from the turret
    // matrix.
    stream->WriteMatrix3(TurretRotation());
    stream->WriteMatrix3(GunRotation());
    stream->WriteFloat(reloadProgress);
    stream->WriteFloat(turretMovingTime);
    stream->WriteFloat(turretIdleTime);
    stream->WriteInt32(shells);
    stream->WriteFloat(turretMovingTime);
    stream->WriteFloat(turretIdleTime);
    stream->WriteInt32(crosshairX);
    stream->WriteInt32(crosshairY);
}

void TankGun::Load(SaveStream* stream)
{
    if (stream->ReadInt32() != 1)
        throw q3DError("Incorrection version number in TankVehicleItem block");
    const Vector3 target = stream->ReadVector3("target direction");
    const Vector3 turret = stream->ReadVector3("turret forward");
    const Vector3 gun = stream->ReadVector3("gun forward");
    const float elevation = stream->ReadFloat("gun elevation");
    const bool readTurretAligned = stream->ReadBool();
    const bool readGunAligned = stream->ReadBool();
    const Matrix3 turretRotation = stream->ReadMatrix3("turret rotation");
    const Matrix3 gunRotation = stream->ReadMatrix3("gun rotation");
    const float reload = stream->ReadFloat("reload progress");
    stream->ReadFloat("turret moving time");
    stream->ReadFloat("turret idle time");
    const std::int32_t readShells = stream->ReadInt32();
    const float moving = stream->ReadFloat("turret moving time");
    const float idle = stream->ReadFloat("turret idle time");
    const std::int32_t x = stream->ReadInt32();
    const std::int32_t y = stream->ReadInt32();
    // Every field is read before any check, so a bad block throws with the gun's state untouched.
    if (!IsUnit(target) || !IsUnit(turret) || !IsUnit(gun))
        throw q3DError("A direction in the TankVehicleItem block is not a unit vector");
    if (!IsRotation(turretRotation) || !IsRotation(gunRotation))
        throw q3DError("A rotation in the TankVehicleItem block is not a rotation");
    // Allows 0.001 of rounding beyond the elevation limits.
    if (elevation < kHighestElevation - 0.001f || elevation > kLowestElevation + 0.001f)
        throw q3DError("The gun elevation in the TankVehicleItem block is out of range");
    if (readShells < 0)
        throw q3DError("Incorrect shell count %d in TankVehicleItem block", readShells);
    targetDirection = target;
    turretForward = turret;
    gunForward = gun;
    gunElevation = elevation;
    // TurretRotation stores sin at (2,0) and cos at (2,2), so atan2 gives the yaw back in −π..π.
    turretYaw = std::atan2(turretRotation(2, 0), turretRotation(2, 2));
    turretAligned = readTurretAligned;
    gunAligned = readGunAligned;
    // Clamped, so after loading the gun never needs more than one full reload.
    reloadProgress = std::clamp(reload, 0.0f, kReloadTime);
    shells = readShells;
    turretMovingTime = moving;
    turretIdleTime = idle;
    crosshairX = x;
    crosshairY = y;
}
