/*
 * Tests reading vehicle files into VehicleFileKeys. A file starts with a name line and a
 * model-path line, followed by lines of a keyword and its values. ReadVehicleKeyLine parses one
 * such line: good lines store converted or clamped values, and bad lines are refused with an error
 * naming the key while storing nothing. ReadVehicleKeys keeps going past a bad line and joins the
 * errors, each with its line number. Further tests cover restoring defaults, trimming the model
 * path's line end and picking the host's copy on a remote client.
 */
#include "items/vehicles/VehicleFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

TEST(VehicleFileKeys, AnEmptyFileKeepsEveryDefault)
{
    VehicleFileKeys keys;
    std::string error;
    // Only the name and model lines are present, so every key keeps its default.
    ASSERT_TRUE(ReadVehicleKeys("Jeep\nModels/jeep.q3d\n", keys, error)) << error;
    EXPECT_DOUBLE_EQ(keys.gravity[1], -52.1);
    EXPECT_DOUBLE_EQ(keys.chassisMass, 3500.0);
    EXPECT_EQ(keys.forwardGears, 4);
    const int driven[4] = {0, 1, 1, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(keys.drivingWheels[i], driven[i]) << i;
    // The default steering limit is π/8 radians, or 22.5 degrees.
    EXPECT_FLOAT_EQ(keys.maxSteerAngle, 0.3926991f);
    EXPECT_EQ(keys.maxPassengers, 4);
}

// What a good line stores, one row per key kind (numbers, vectors, names, converted values).
TEST(VehicleFileKeys, GoodLinesStoreTheirValues)
{
    struct Case {
        const char* line;
        std::function<bool(const VehicleFileKeys&)> check;
    };
    // Conversions shown here: more than 16 gears become 16 and more than 255 passengers become
    // 255. A wheel flag of 7 reads as 1, and steering angles are given in degrees (30 → π/6).
    // BODY_ARMOR -1 stands for 1000000, and a trailing CR is ignored.
    const Case cases[] = {
        {"GRAVITY 0 -30 1", [](const VehicleFileKeys& k) { return k.gravity[1] == -30.0 && k.gravity[2] == 1.0; }},
        {"CHASSIS_MASS 1200.5", [](const VehicleFileKeys& k) { return k.chassisMass == 1200.5; }},
        {"NUM_FORWARD_GEARS 5", [](const VehicleFileKeys& k) { return k.forwardGears == 5; }},
        {"NUM_FORWARD_GEARS 99", [](const VehicleFileKeys& k) { return k.forwardGears == 16; }},
        {"DRIVING_WHEELS 1 0 0 7", [](const VehicleFileKeys& k) { return k.drivingWheels[0] == 1 && k.drivingWheels[1] == 0 && k.drivingWheels[3] == 1; }},
        {"MAX_STEER_ANGLE 30", [](const VehicleFileKeys& k) { return std::fabs(k.maxSteerAngle - 0.5235988f) < 1e-6f; }},
        {"BODY_ARMOR -1", [](const VehicleFileKeys& k) { return k.bodyArmor == 1000000.0f; }},
        {"BODY_ARMOR 250", [](const VehicleFileKeys& k) { return k.bodyArmor == 250.0f; }},
        {"MAX_PASSENGERS 6", [](const VehicleFileKeys& k) { return k.maxPassengers == 6; }},
        {"MAX_PASSENGERS 4000", [](const VehicleFileKeys& k) { return k.maxPassengers == 255; }},
        {"COLLISION_SOUNDS a.wav b.wav", [](const VehicleFileKeys& k) { return k.collisionSounds[1] == "b.wav" && k.collisionSounds[2].empty(); }},
        {"GEAR_3_SOUND Sounds/g3.wav", [](const VehicleFileKeys& k) { return k.gearSounds[2] == "Sounds/g3.wav"; }},
        {"FIRST_PERSON_CAM_OFFSET 1 2 3", [](const VehicleFileKeys& k) { return k.firstPersonCamOffset[2] == 3.0f; }},
        {"ENGINE_VOLUME_RANGE 20 80\r", [](const VehicleFileKeys& k) { return k.engineVolumeRange[1] == 80.0f; }},
        // Values stand as written where the vehicle can drive with them.
        {"NUM_FORWARD_GEARS 0", [](const VehicleFileKeys& k) { return k.forwardGears == 0; }},
        {"MAX_PASSENGERS 0", [](const VehicleFileKeys& k) { return k.maxPassengers == 0; }},
        {"MAX_STEER_ANGLE 100", [](const VehicleFileKeys& k) { return std::fabs(k.maxSteerAngle - 1.7453293f) < 1e-6f; }},
        {"GEAR_SPEED_HIGH 1.2", [](const VehicleFileKeys& k) { return k.gearSpeedHigh == 1.2; }},
        {"COLLISION_BOUNCE 3", [](const VehicleFileKeys& k) { return k.collisionBounce == 3.0; }},
        {"TROOP_PROTECTION -20", [](const VehicleFileKeys& k) { return k.troopProtection == -20.0f; }},
        {"ENGINE_POWER 0", [](const VehicleFileKeys& k) { return k.enginePower == 0.0; }},
        {"MAX_REVERSE_SPEED -8", [](const VehicleFileKeys& k) { return k.maxReverseSpeed == -8.0; }},
        {"THIRD_PERSON_CAM_DIST -5", [](const VehicleFileKeys& k) { return k.thirdPersonCamDist == -5.0; }},
        {"HEIGHT 2000", [](const VehicleFileKeys& k) { return k.height == 2000.0; }},
        {"BRAKING_TORQUE -100", [](const VehicleFileKeys& k) { return k.brakingTorque == -100.0; }},
        {"ENGINE_IDLE_PITCH -1", [](const VehicleFileKeys& k) { return k.engineIdlePitch == -1.0f; }},
        // A value is the number its token starts with.
        {"CHASSIS_MASS 12x", [](const VehicleFileKeys& k) { return k.chassisMass == 12.0; }},
        {"MAX_PASSENGERS 6seats", [](const VehicleFileKeys& k) { return k.maxPassengers == 6; }},
        // Keywords compare case-sensitively as whole tokens: these change nothing.
        {"max_passengers 9", [](const VehicleFileKeys& k) { return k.maxPassengers == 4; }},
        {"MAX_PASSENGERSX 9", [](const VehicleFileKeys& k) { return k.maxPassengers == 4; }},
        {"", [](const VehicleFileKeys& k) { return k.maxPassengers == 4; }},
    };
    // Each line reads into fresh keys, so a check sees only that line's effect, and every line
    // here must be accepted.
    for (const Case& c : cases) {
        VehicleFileKeys keys;
        std::string error;
        EXPECT_TRUE(ReadVehicleKeyLine(c.line, keys, error)) << c.line << ": " << error;
        EXPECT_TRUE(c.check(keys)) << c.line;
    }
}

// Hostile lines, and values the vehicle cannot drive with, are refused with a message naming the
// key, and nothing is stored.
TEST(VehicleFileKeys, BadLinesAreRefusedAndStoreNothing)
{
    // Among the reasons for refusal: a missing value, zero or negative where a positive is needed,
    // NaN, infinity or 1e300, too few vector parts, an all-zero gravity, non-numbers, a passenger
    // count below zero or past int range, protection at 150, and only two driving wheels.
    const char* lines[] = {
        "CHASSIS_MASS",           "CHASSIS_MASS 0",          "CHASSIS_MASS -5",        "WHEEL_MASS nan",
        "CHASSIS_MASS 1e300",     "GRAVITY 0 inf 0",         "GRAVITY 0 -9",           "GRAVITY 0 0 0",
        "NUM_FORWARD_GEARS -3",   "NUM_FORWARD_GEARS x",     "MAX_PASSENGERS -1",      "MAX_PASSENGERS 99999999999",
        "TROOP_PROTECTION 150",   "BODY_ARMOR 0",            "BODY_ARMOR -7",          "DRIVING_WHEELS 1 1",
        "ENGINE_POWER -1",        "MAX_FORWARD_SPEED -1",    "COLLISION_BOUNCE -0.5",  "TIRE_FRICTION -1",
        "MAX_REVERSE_SPEED 0",    "SUSPENSION_STIFFNESS 0",  "ENGINE_SOUND_X",
    };
    for (const char* line : lines) {
        VehicleFileKeys keys;
        // The default-constructed keys to compare against, showing that a refused line stored
        // nothing.
        const VehicleFileKeys before;
        std::string error;
        const bool accepted = ReadVehicleKeyLine(line, keys, error);
        // An unknown keyword is accepted and ignored.
        if (std::string(line) == "ENGINE_SOUND_X") {
            EXPECT_TRUE(accepted); // an unknown keyword is no error
            continue;
        }
        EXPECT_FALSE(accepted) << line;
        // The error must contain the line's keyword, that is the text before its first space.
        EXPECT_NE(error.find(std::string(line).substr(0, std::string(line).find(' '))), std::string::npos) << error;
        EXPECT_EQ(keys.chassisMass, before.chassisMass) << line;
        EXPECT_EQ(keys.forwardGears, before.forwardGears) << line;
        EXPECT_EQ(keys.maxPassengers, before.maxPassengers) << line;
        EXPECT_EQ(keys.gravity[1], before.gravity[1]) << line;
    }
}

TEST(VehicleFileKeys, ABadLineIsNamedByNumberKeepsItsDefaultAndTheLinesAfterItCount)
{
    VehicleFileKeys keys;
    std::string error;
    // Errors are joined with "; ", and each is numbered by its file line, counting the name and
    // model lines. The valid CHASSIS_MASS line between two bad ones still applies.
    EXPECT_FALSE(ReadVehicleKeys("Car\nModels/car.q3d\nWHEEL_MASS -1\nCHASSIS_MASS 10\nMAX_PASSENGERS x\n", keys,
                                 error));
    EXPECT_EQ(error, "line 3: WHEEL_MASS: must be above 0; line 5: MAX_PASSENGERS: 'x' is not a whole number");
    // The refused WHEEL_MASS line leaves the default of 50.
    EXPECT_DOUBLE_EQ(keys.wheelMass, 50.0);
    EXPECT_DOUBLE_EQ(keys.chassisMass, 10.0);
    EXPECT_EQ(keys.maxPassengers, 4);
}

TEST(VehicleFileKeys, ALongLineCountsOnlyItsFirstCharacters)
{
    VehicleFileKeys keys;
    std::string error;
    // The trailing junk lies past the characters the reader keeps, so the line reads as
    // MAX_PASSENGERS 6.
    const std::string text = "Car\nModel\nMAX_PASSENGERS 6" + std::string(300, ' ') + "junk\n";
    ASSERT_TRUE(ReadVehicleKeys(text.c_str(), keys, error)) << error;
    EXPECT_EQ(keys.maxPassengers, 6);
}

TEST(VehicleFileKeys, ReReadingRestoresAllButTheResetOnlyKeys)
{
    VehicleFileKeys keys;
    std::string error;
    ASSERT_TRUE(ReadVehicleKeys("A\nB\nCHASSIS_MASS 10\nMAX_PASSENGERS 2\nBODY_ARMOR 50\n", keys, error));
    // Restoring resets most keys, such as chassis mass, but passengers and body armor keep the
    // values the file gave them.
    RestoreVehicleFileDefaults(keys);
    EXPECT_DOUBLE_EQ(keys.chassisMass, 3500.0);
    EXPECT_EQ(keys.maxPassengers, 2);
    EXPECT_FLOAT_EQ(keys.bodyArmor, 50.0f);
}

TEST(VehicleFileKeys, TheModelPathLosesOnlyItsLineEnd)
{
    // Only a final "\n" or "\r\n" is removed. Spaces inside the path or before its line end stay.
    const std::pair<const char*, const char*> cases[] = {
        {"Models/car.q3d\r\n", "Models/car.q3d"},
        {"Models/car.q3d\n", "Models/car.q3d"},
        {"Models/car.q3d", "Models/car.q3d"}, // a last line without its end keeps every character
        {"Models/car .q3d \n", "Models/car .q3d "},
    };
    for (const auto& [line, path] : cases)
        EXPECT_EQ(VehicleModelPathFromLine(line), path) << line;
}

TEST(VehicleFileKeys, ARemoteClientReadsTheHostsCopy)
{
    // A remote client reads the copy under MultiTXT/, and the host reads the path as given.
    EXPECT_EQ(VehicleFilePath("Vehicles/car.txt", true), "MultiTXT/Vehicles/car.txt");
    EXPECT_EQ(VehicleFilePath("Vehicles/car.txt", false), "Vehicles/car.txt");
}

} // namespace
