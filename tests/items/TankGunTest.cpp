// The tank's turret and gun: traverse and elevation rates and limits, the lock, reload and shell
// rules of firing, and the saved part of the tank's block.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/serial/SaveStream.h"
#include "items/vehicles/TankGun.h"
#include "tests/support/ErrorText.h"

namespace {

// Frame length in seconds. Measured alignment times are multiples of it, hence the 0.05 s slack in
// the timing checks.
constexpr float kStep = 0.01f;

// A frame of a driven tank: the lock runs, then the turret and gun.
bool Frame(TankGun& gun, float elapsed)
{
    // The lock runs before the turret and gun step. Step's result is whether a shot went off this
    // frame.
    gun.RunLock(elapsed);
    return gun.Step(elapsed);
}

// Steps until both are aligned (at most a minute); the time it took.
float StepUntilAligned(TankGun& gun)
{
    float time = 0.0f;
    // The one-minute cap ends the loop for a target beyond an elevation limit, where gunAligned
    // never becomes true.
    while (!(gun.turretAligned && gun.gunAligned) && time < 60.0f) {
        Frame(gun, kStep);
        time += kStep;
    }
    return time;
}

} // namespace

TEST(TankGunTest, TheTurretTraversesAtItsRateToEitherSide)
{
    // The time to face straight behind is π / 0.45 s, so the turret traverses at 0.45 rad/s. A
    // quarter turn to either side takes half as long.
    const struct {
        Vector3 target;
        float seconds, yaw;
    } cases[] = {
        {{0.0f, 0.0f, -1.0f}, 3.14159265f / 0.45f, 3.14159265f},
        {{1.0f, 0.0f, 0.0f}, 1.5707963f / 0.45f, 1.5707963f},
        {{-1.0f, 0.0f, 0.0f}, 1.5707963f / 0.45f, -1.5707963f},
        {{0.0f, 0.0f, 1.0f}, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        TankGun gun;
        gun.AimAt(c.target);
        // AimAt clears turretAligned in every case here, even for the straight-ahead target, which
        // then aligns within a step.
        EXPECT_FALSE(gun.turretAligned);
        const float time = StepUntilAligned(gun);
        EXPECT_NEAR(time, c.seconds, 0.05f) << c.target.x << " " << c.target.z;
        EXPECT_NEAR(std::fabs(gun.turretYaw), std::fabs(c.yaw), 0.011f);
        // At half a turn the yaw can settle at +π or −π, so only its magnitude is checked in that
        // case.
        if (c.yaw != 3.14159265f) {
            EXPECT_NEAR(gun.turretYaw, c.yaw, 0.011f);
        }
        EXPECT_NEAR(gun.turretForward.x, c.target.x, 0.011f);
        EXPECT_NEAR(gun.turretForward.z, c.target.z, 0.011f);
    }
}

TEST(TankGunTest, TheGunElevatesWithinItsLimits)
{
    // A target beyond a limit leaves the gun there, still turning: it never counts as aligned, and
    // only a forced shot goes off.
    const struct {
        // Negative elevation points up: a target tan(0.3) above gives -0.3. The limits therefore
        // satisfy kHighestElevation ≤ elevation ≤ kLowestElevation.
        Vector3 target;
        float elevation;
        bool reached;
    } cases[] = {
        {{0.0f, 10.0f, 1.0f}, TankGun::kHighestElevation, false},
        {{0.0f, -10.0f, 1.0f}, TankGun::kLowestElevation, false},
        {{0.0f, std::tan(0.3f), 1.0f}, -0.3f, true},
        {{0.0f, -std::tan(0.1f), 1.0f}, 0.1f, true},
        // Behind and above: the turret turns first, then the gun rises.
        {{0.0f, std::tan(0.3f), -1.0f}, -0.3f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.y);
        TankGun gun;
        gun.AimAt(c.target);
        StepUntilAligned(gun);
        EXPECT_TRUE(gun.turretAligned);
        EXPECT_EQ(gun.gunAligned, c.reached);
        // A gun held at a limit keeps turretMoving set, because it has not reached its aim.
        EXPECT_EQ(gun.turretMoving, !c.reached);
        EXPECT_NEAR(gun.gunElevation, c.elevation, 0.011f);
        EXPECT_GE(gun.gunElevation, TankGun::kHighestElevation);
        EXPECT_LE(gun.gunElevation, TankGun::kLowestElevation);
        // Clearing the lock timer isolates the alignment rule, so only aim decides whether the
        // unforced shot fires.
        gun.lockTimer = 0.0f;
        gun.BeginUse(false, false);
        EXPECT_EQ(Frame(gun, kStep), c.reached) << "an unforced shot";
        if (!c.reached) {
            ASSERT_TRUE(gun.BeginUse(true, false));
            EXPECT_TRUE(Frame(gun, kStep)) << "a forced shot";
        }
    }
    // The gun's line meets a reachable target.
    TankGun gun;
    Vector3 target(0.5f, 0.2f, -0.6f);
    gun.AimAt(target);
    StepUntilAligned(gun);
    // Normalizing the target lets the dot product with the gun's unit line read as the cosine of
    // the angle between them.
    target.Normalize();
    const Vector3 line = gun.GunDirectionInBody();
    EXPECT_GT(line.x * target.x + line.y * target.y + line.z * target.z, 0.999f);
}

TEST(TankGunTest, ShotsWaitForTheLockAndTheReloadAndNeedShells)
{
    TankGun gun;
    gun.AimAt(Vector3(0.0f, 0.0f, 1.0f));
    // AimAt starts the lock. 99 steps (0.99 s) are still too few, while 0.05 s more is enough.
    EXPECT_FALSE(gun.BeginUse(false, false)); // locking
    for (int i = 0; i < 99; ++i)
        EXPECT_FALSE(Frame(gun, kStep));
    EXPECT_FALSE(gun.BeginUse(false, false));
    Frame(gun, 0.05f);
    ASSERT_TRUE(gun.BeginUse(false, false));
    EXPECT_TRUE(Frame(gun, kStep));
    // A shot uses one shell, restarts the reload from zero and releases the trigger.
    EXPECT_EQ(gun.shells, TankGun::kShells - 1);
    EXPECT_EQ(gun.reloadProgress, 0.0f);
    EXPECT_FALSE(gun.triggerHeld);

    // The next unforced shot needs the whole reload.
    Frame(gun, 7.9f);
    EXPECT_FALSE(gun.BeginUse(false, false));
    Frame(gun, 0.2f);
    EXPECT_TRUE(gun.BeginUse(false, false));
    EXPECT_TRUE(Frame(gun, kStep));

    // A forced shot goes at once; an enemy driver's trigger ends the lock.
    EXPECT_TRUE(gun.BeginUse(true, false));
    EXPECT_TRUE(Frame(gun, kStep));
    // With the reload full, a fresh AimAt restarts the lock. The second argument to BeginUse still
    // lets the shot through and zeroes lockTimer.
    gun.reloadProgress = TankGun::kReloadTime;
    gun.AimAt(Vector3(0.0f, 0.0f, 1.0f));
    Frame(gun, kStep);
    EXPECT_TRUE(gun.BeginUse(false, true));
    EXPECT_EQ(gun.lockTimer, 0.0f);
    EXPECT_TRUE(Frame(gun, kStep));

    // With no shells, BeginUse still accepts the trigger, but Step fires nothing and the count
    // stays at 0.
    gun.shells = 0;
    EXPECT_TRUE(gun.BeginUse(true, false));
    EXPECT_FALSE(Frame(gun, kStep));
    EXPECT_EQ(gun.shells, 0);
}

TEST(TankGunTest, BlockGoldenBytesRoundTripAndHostileBlocks)
{
    TankGun gun;
    gun.AimAt(Vector3(0.0f, 0.0f, -1.0f));
    gun.turretYaw = 3.14159265f;
    gun.turretForward = Vector3(0.0f, 0.0f, -1.0f);
    gun.gunElevation = 0.0f;
    gun.turretAligned = true;
    gun.reloadProgress = 2.5f;
    gun.turretMovingTime = 0.5f;
    gun.turretIdleTime = 0.25f;
    gun.shells = 42;
    gun.crosshairX = 320;
    gun.crosshairY = 170;
    // The buffer is larger than a block, so the stream's end position alone shows the block's
    // size.
    std::vector<std::uint8_t> buffer(256);
    SaveStream out = SaveStream::OnMemory(buffer.data(), std::uint32_t(buffer.size()));
    gun.Save(&out);
    ASSERT_EQ(out.position, TankGun::kBlockSize);
    buffer.resize(out.position);
    auto f32At = [&](std::size_t offset) {
        float v;
        std::memcpy(&v, buffer.data() + offset, 4);
        return v;
    };
    auto i32At = [&](std::size_t offset) {
        // Ints are read little-endian. The top byte is widened to unsigned before the shift so it
        // does not shift into the sign of an int.
        return std::int32_t(buffer[offset] | buffer[offset + 1] << 8 | buffer[offset + 2] << 16 |
                            std::uint32_t(buffer[offset + 3]) << 24);
    };
    // The layout, as read here: a version int at 0, three 12-byte vectors whose z sits at 12, 24
    // and 36, and the gun elevation at 40. Flag bytes follow at 44 and 45, then two nine-float
    // rotations at 46 and 82, with their last element 32 bytes in. After them come floats from 118
    // and the shell and crosshair ints.
    EXPECT_EQ(i32At(0), 1);
    EXPECT_EQ(f32At(12), -1.0f);  // target z
    EXPECT_EQ(f32At(24), -1.0f);  // turret forward z
    EXPECT_EQ(f32At(36), 1.0f);   // gun forward z
    EXPECT_EQ(buffer[44], 1);     // turret aligned
    EXPECT_EQ(buffer[45], 0);     // gun aligned
    EXPECT_NEAR(f32At(46 + 32), -1.0f, 1e-6f); // the turret rotation's last element
    EXPECT_EQ(f32At(82 + 32), 1.0f);           // the gun rotation's last element
    EXPECT_EQ(f32At(118), 2.5f);
    EXPECT_EQ(f32At(122), 0.5f);
    EXPECT_EQ(f32At(126), 0.25f);
    EXPECT_EQ(i32At(130), 42);
    EXPECT_EQ(f32At(134), 0.5f);
    EXPECT_EQ(f32At(138), 0.25f);
    EXPECT_EQ(i32At(142), 320);
    EXPECT_EQ(i32At(146), 170);

    TankGun copy;
    SaveStream in = SaveStream::OnMemory(buffer.data(), std::uint32_t(buffer.size()));
    copy.Load(&in);
    // Yaw is not stored as its own value here; it comes back from the saved turret data, hence
    // only its magnitude is checked.
    EXPECT_NEAR(std::fabs(copy.turretYaw), 3.14159265f, 1e-5f);
    EXPECT_EQ(copy.shells, 42);
    EXPECT_EQ(copy.reloadProgress, 2.5f);
    EXPECT_TRUE(copy.turretAligned);
    EXPECT_FALSE(copy.gunAligned);
    EXPECT_EQ(copy.crosshairY, 170);

    const std::vector<std::uint8_t> two = {2, 0, 0, 0}, nan = {0x00, 0x00, 0xC0, 0x7F}, zero = {0, 0, 0, 0},
                                    negative = {0xFF, 0xFF, 0xFF, 0xFF}, big = {0x00, 0x00, 0x80, 0x3F};
    const struct {
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
        const char* error;
    } damages[] = {
        {0, two, "Incorrection version number in TankVehicleItem block"},
        {12, zero, "not a unit vector"},
        {28, nan, "gun forward"},
        {40, big, "gun elevation in the TankVehicleItem block is out of range"},
        {46, zero, "not a rotation"},
        {118, nan, "reload progress"},
        {130, negative, "Incorrect shell count -1"},
    };
    // Each entry overwrites four bytes at one offset of a good block, and Load must fail with a
    // message containing the given text. shells still reads 42 from the earlier load, so a refused
    // block leaves that field unchanged.
    for (const auto& [offset, bytes, error] : damages) {
        std::vector<std::uint8_t> hostile = buffer;
        std::copy(bytes.begin(), bytes.end(), hostile.begin() + std::ptrdiff_t(offset));
        SaveStream damaged = SaveStream::OnMemory(hostile.data(), std::uint32_t(hostile.size()));
        EXPECT_NE(ErrorText([&] { copy.Load(&damaged); }).find(error), std::string::npos) << offset;
        EXPECT_EQ(copy.shells, 42);
    }
}
