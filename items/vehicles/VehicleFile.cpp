/*
 * Reads a vehicle's key file. ReadVehicleKeys splits the text into lines, cuts each to kMaxLine
 * characters and passes it to ReadVehicleKeyLine, which takes the first token as the key and
 * parses the rest into VehicleFileKeys through LineReader. A line that fails leaves its key as it
 * was and adds "line N: why" to the error, joined by "; ", and later lines still apply. Unknown
 * keys and blank lines pass silently. RestoreVehicleFileDefaults resets the keys except a few that
 * survive a re-read, and two small helpers trim a model path line and prefix a remote client's
 * file path.
 */
#include "items/vehicles/VehicleFile.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "physics/VehicleModel.h"

namespace {

// The blank-separated tokens of a line, the line cut at its end of line.
std::vector<std::string> Tokens(const char* line)
{
    std::vector<std::string> out;
    const char* p = line;
    // The scan stops at the first line end, so a trailing \r never joins a token: "A  1\r" gives
    // "A" and "1".
    while (*p != '\0' && *p != '\n' && *p != '\r') {
        while (*p == ' ' || *p == '\t') {
            ++p;
        }
        const char* start = p;
        while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') {
            ++p;
        }
        // Blanks at the end of a line leave start equal to p, and no empty token is added.
        if (p > start) {
            out.emplace_back(start, p);
        }
    }
    return out;
}

// A value is the number its token starts with, as a formatted read takes it ("12x" is 12).
bool ParseDouble(const std::string& token, double& out)
{
    char* end = nullptr;
    errno = 0;
    // Only a missing number or a non-finite one fails: "12x" gives 12, "x" fails, and "1e400"
    // overflows to infinity and fails.
    const double value = std::strtod(token.c_str(), &end);
    if (end == token.c_str() || !std::isfinite(value)) {
        return false;
    }
    out = value;
    return true;
}

bool ParseInt(const std::string& token, int& out)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(token.c_str(), &end, 10);
    // The ±1e9 bound keeps the value inside an int, errno catches a long overflow, and trailing
    // text is ignored as in ParseDouble.
    if (end == token.c_str() || errno != 0 || value < -1000000000L || value > 1000000000L) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

// Bound to one line's tokens and an error string. Each reader checks the values after the key in
// tokens[0], which is never empty here. It writes its output only when every value passes;
// otherwise it sets an error that names the key.
struct LineReader {
    const std::vector<std::string>& tokens;
    std::string& error;

    bool Doubles(double* out, int count, double low = -1e30, double high = 1e30)
    {
        // Tokens past count are ignored. The values go to a local array first, so a bad later
        // value leaves every output unchanged.
        if (static_cast<int>(tokens.size()) < count + 1) {
            error = tokens[0] + ": needs " + std::to_string(count) + " value(s)";
            return false;
        }
        double values[4] = {};
        for (int i = 0; i < count; ++i) {
            if (!ParseDouble(tokens[i + 1], values[i])) {
                error = tokens[0] + ": '" + tokens[i + 1] + "' is not a finite number";
                return false;
            }
            // The bounds are inclusive; with the defaults, only numbers beyond ±1e30 are refused.
            if (values[i] < low || values[i] > high) {
                error = tokens[0] + ": " + tokens[i + 1] + " is out of range";
                return false;
            }
        }
        for (int i = 0; i < count; ++i) {
            out[i] = values[i];
        }
        return true;
    }
    bool Positive(double& out, double high = 1e30)
    {
        double value = 0.0;
        if (!Doubles(&value, 1, -1e30, high)) {
            return false;
        }
        // Written as "not above" so that zero and negatives fail.
        if (!(value > 0.0)) {
            error = tokens[0] + ": must be above 0";
            return false;
        }
        out = value;
        return true;
    }
    // Zero passes; the upper bound stays at 1e30.
    bool NonNegative(double& out) { return Doubles(&out, 1, 0.0); }
    bool Floats(float* out, int count, double low = -1e30, double high = 1e30)
    {
        double values[4] = {};
        if (!Doubles(values, count, low, high)) {
            return false;
        }
        for (int i = 0; i < count; ++i) {
            // Narrowed only after the range check, which runs on the double.
            out[i] = static_cast<float>(values[i]);
        }
        return true;
    }
    bool Int(int& out, int low, int high)
    {
        if (tokens.size() < 2) {
            error = tokens[0] + ": needs a value";
            return false;
        }
        int value = 0;
        if (!ParseInt(tokens[1], value)) {
            error = tokens[0] + ": '" + tokens[1] + "' is not a whole number";
            return false;
        }
        if (value < low || value > high) {
            error = tokens[0] + ": " + tokens[1] + " is outside " + std::to_string(low) + ".." + std::to_string(high);
            return false;
        }
        out = value;
        return true;
    }
    bool Name(std::string& out, std::size_t limit)
    {
        if (tokens.size() < 2) {
            error = tokens[0] + ": needs a file name";
            return false;
        }
        // A longer name is refused, not cut.
        if (tokens[1].size() > limit) {
            error = tokens[0] + ": file name longer than " + std::to_string(limit) + " characters";
            return false;
        }
        out = tokens[1];
        return true;
    }
};

} // namespace

void RestoreVehicleFileDefaults(VehicleFileKeys& keys)
{
    // The reset-only keys survive a re-read; the item's Reset restores them.
    VehicleFileKeys fresh;
    std::memcpy(fresh.exhaustOffset, keys.exhaustOffset, sizeof fresh.exhaustOffset);
    std::memcpy(fresh.engineVolumeRange, keys.engineVolumeRange, sizeof fresh.engineVolumeRange);
    std::memcpy(fresh.enginePitchRange, keys.enginePitchRange, sizeof fresh.enginePitchRange);
    fresh.maxSteerAngle = keys.maxSteerAngle;
    fresh.bodyArmor = keys.bodyArmor;
    fresh.troopProtection = keys.troopProtection;
    std::memcpy(fresh.damageSmokeOffset, keys.damageSmokeOffset, sizeof fresh.damageSmokeOffset);
    fresh.maxPassengers = keys.maxPassengers;
    // Every other key goes back to its default from the fresh VehicleFileKeys.
    keys = fresh;
}

bool ReadVehicleKeyLine(const char* line, VehicleFileKeys& keys, std::string& error)
{
    // A blank or all-blank line has no tokens and counts as read.
    const std::vector<std::string> tokens = Tokens(line);
    if (tokens.empty()) {
        return true;
    }
    LineReader r{tokens, error};
    const std::string& key = tokens[0];
    constexpr double kPi = 3.14159265358979323846;

    // Values are taken as written; only what the vehicle's model cannot take is refused (the
    // key keeps its value): numbers beyond 1e30, no gravity, masses and stiffness not above 0,
    // negative friction or power, a zero top speed, and gear counts beyond its table.
    if (key == "GRAVITY") {
        double gravity[3] = {};
        if (!r.Doubles(gravity, 3)) {
            return false;
        }
        // Only the all-zero vector is refused; any direction and any size pass.
        if (gravity[0] == 0.0 && gravity[1] == 0.0 && gravity[2] == 0.0) {
            error = key + ": the vehicle needs some gravity";
            return false;
        }
        std::memcpy(keys.gravity, gravity, sizeof gravity);
        return true;
    }
    if (key == "CHASSIS_MASS") return r.Positive(keys.chassisMass);
    if (key == "WHEEL_MASS") return r.Positive(keys.wheelMass);
    if (key == "HEIGHT") return r.Doubles(&keys.height, 1);
    if (key == "SUSPENSION_STIFFNESS") return r.Positive(keys.suspensionStiffness);
    if (key == "SUSPENSION_DAMPING") return r.Doubles(&keys.suspensionDamping, 1);
    if (key == "SUSPENSION_GRAPHICAL_RANGE") return r.Doubles(&keys.suspensionGraphicalRange, 1);
    if (key == "TIRE_FRICTION") return r.NonNegative(keys.tireFriction);
    if (key == "GEAR_SPEED_LOW") return r.Doubles(&keys.gearSpeedLow, 1);
    if (key == "GEAR_SPEED_HIGH") return r.Doubles(&keys.gearSpeedHigh, 1);
    if (key == "MAX_FORWARD_SPEED") return r.Positive(keys.maxForwardSpeed);
    if (key == "MAX_REVERSE_SPEED") {
        // Either sign: backward is backward.
        double speed = 0.0;
        if (!r.Doubles(&speed, 1)) {
            return false;
        }
        // Both 5 and -5 are kept as written.
        if (speed == 0.0) {
            error = key + ": must not be 0";
            return false;
        }
        keys.maxReverseSpeed = speed;
        return true;
    }
    if (key == "NUM_FORWARD_GEARS") {
        // More gears than the model holds are clamped to its count.
        int gears = 0;
        if (!r.Int(gears, 0, 1000000)) {
            return false;
        }
        // The 0..1000000 range is checked first; a count above kMaxGears becomes kMaxGears, and 0
        // is kept.
        keys.forwardGears = gears > VehicleModel::kMaxGears ? VehicleModel::kMaxGears : gears;
        return true;
    }
    if (key == "ENGINE_POWER") return r.NonNegative(keys.enginePower);
    if (key == "GEAR_ZERO_RPM") return r.Doubles(&keys.gearZeroRpm, 1);
    if (key == "DRIVING_WHEELS") {
        // Only the first four values after the key are read; extra ones are ignored.
        if (tokens.size() < 5) {
            error = key + ": needs 4 values";
            return false;
        }
        int wheels[4] = {};
        for (int i = 0; i < 4; ++i) {
            if (!ParseInt(tokens[i + 1], wheels[i])) {
                error = key + ": '" + tokens[i + 1] + "' is not a whole number";
                return false;
            }
            // Any nonzero value becomes 1, so "0 2 -1 0" stores 0 1 1 0.
            wheels[i] = wheels[i] != 0 ? 1 : 0;
        }
        std::memcpy(keys.drivingWheels, wheels, sizeof wheels);
        return true;
    }
    if (key == "BRAKING_TORQUE") return r.Doubles(&keys.brakingTorque, 1);
    if (key == "FIRST_PERSON_CAM_OFFSET") return r.Floats(keys.firstPersonCamOffset, 3);
    if (key == "THIRD_PERSON_CAM_DIST") return r.Doubles(&keys.thirdPersonCamDist, 1);
    if (key == "THIRD_PERSON_CAM_HEIGHT") return r.Doubles(&keys.thirdPersonCamHeight, 1);
    if (key == "THIRD_PERSON_CAM_SPEED") return r.Doubles(&keys.thirdPersonCamSpeed, 1);
    // A negative bounce would pull the body into what it hits.
    if (key == "COLLISION_BOUNCE") return r.NonNegative(keys.collisionBounce);
    if (key == "COLLISION_SOUNDS") {
        // The list replaces the old one: slots are cleared first and filled in order, and names
        // past kCollisionSounds are ignored. "COLLISION_SOUNDS" alone leaves every slot empty.
        for (int i = 0; i < VehicleFileKeys::kCollisionSounds; ++i) {
            keys.collisionSounds[i].clear();
        }
        int slot = 0;
        for (std::size_t i = 1; i < tokens.size() && slot < VehicleFileKeys::kCollisionSounds; ++i) {
            if (tokens[i].size() > static_cast<std::size_t>(VehicleFileKeys::kMaxSoundName)) {
                error = key + ": file name longer than " + std::to_string(VehicleFileKeys::kMaxSoundName) + " characters";
                return false;
            }
            keys.collisionSounds[slot++] = tokens[i];
        }
        return true;
    }
    // A name may be as long as the line cap, which ReadVehicleKeys already applies to the whole
    // line.
    constexpr std::size_t kNameLimit = VehicleFileKeys::kMaxLine;
    if (key == "BRAKE_SOUND") return r.Name(keys.brakeSound, kNameLimit);
    if (key == "ENTER_SOUND") return r.Name(keys.enterSound, kNameLimit);
    if (key == "EXIT_SOUND") return r.Name(keys.exitSound, kNameLimit);
    if (key == "ENGINE_DRIVE_SOUND") return r.Name(keys.engineDriveSound, kNameLimit);
    if (key == "ENGINE_IDLE_SOUND") return r.Name(keys.engineIdleSound, kNameLimit);
    if (key == "SKID_SOUND") return r.Name(keys.skidSound, kNameLimit);
    for (int i = 0; i < VehicleFileKeys::kGearSounds; ++i) {
        // Builds "GEAR_1_SOUND" up to "GEAR_<kGearSounds>_SOUND" and compares the key with each in
        // turn.
        if (key == "GEAR_" + std::to_string(i + 1) + "_SOUND") return r.Name(keys.gearSounds[i], kNameLimit);
    }
    if (key == "EXHAUST_PARTICLE_SYSTEM") return r.Name(keys.exhaustParticles, kNameLimit);
    if (key == "EXHAUST_OFFSET") return r.Floats(keys.exhaustOffset, 3);
    if (key == "ENGINE_VOLUME_RANGE") return r.Floats(keys.engineVolumeRange, 2);
    if (key == "ENGINE_PITCH_RANGE") return r.Floats(keys.enginePitchRange, 2);
    if (key == "ENGINE_START_TIME") return r.Floats(&keys.engineStartTime, 1);
    if (key == "ENGINE_IDLE_PITCH") return r.Floats(&keys.engineIdlePitch, 1);
    if (key == "ENGINE_IDLE_VOLUME") return r.Floats(&keys.engineIdleVolume, 1);
    if (key == "MAX_STEER_ANGLE") {
        float degrees = 0.0f;
        if (!r.Floats(&degrees, 1)) {
            return false;
        }
        // Read in degrees, stored in radians: 30 becomes about 0.5236.
        keys.maxSteerAngle = static_cast<float>(degrees * kPi / 180.0);
        return true;
    }
    if (key == "BODY_ARMOR") {
        // The damage is measured against it: none or less would divide by nothing.
        float armor = 0.0f;
        if (!r.Floats(&armor, 1)) {
            return false;
        }
        // Only exactly -1 passes among values not above 0; -2 and 0 are refused.
        if (armor != -1.0f && !(armor > 0.0f)) {
            error = key + ": must be above 0, or -1 for indestructible";
            return false;
        }
        // The -1 sentinel is stored as 1000000 armour.
        keys.bodyArmor = armor == -1.0f ? 1000000.0f : armor;
        return true;
    }
    // Above 100 % a hit would heal the riders.
    if (key == "TROOP_PROTECTION") return r.Floats(&keys.troopProtection, 1, -1e30, 100.0);
    if (key == "DAMAGE_SMOKE") return r.Name(keys.damageSmoke, kNameLimit);
    // Each offset coordinate must lie within ±10000.
    if (key == "DAMAGE_SMOKE_OFFSET") return r.Floats(keys.damageSmokeOffset, 3, -1e4, 1e4);
    if (key == "MAX_PASSENGERS") {
        // The seat count travels in a byte: more seats than it holds are clamped to its limit.
        int seats = 0;
        if (!r.Int(seats, 0, 1000000)) {
            return false;
        }
        // A count above kMaxPassengersLimit is stored as that limit.
        keys.maxPassengers = seats > VehicleFileKeys::kMaxPassengersLimit ? VehicleFileKeys::kMaxPassengersLimit : seats;
        return true;
    }
    // Unknown keys are skipped without an error.
    return true;
}

bool ReadVehicleKeys(const char* text, VehicleFileKeys& keys, std::string& error)
{
    // The error starts empty, so the result reflects this text only. The keys are not reset, so
    // earlier values stay unless a line sets them.
    error.clear();
    // No text: nothing is read, and the call succeeds.
    if (text == nullptr) {
        return true;
    }
    int number = 0;
    const char* p = text;
    while (*p != '\0') {
        // Lines count from 1, blank ones included, so the numbers in the error match the file.
        ++number;
        const char* end = std::strchr(p, '\n');
        const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - p) : std::strlen(p);
        // Only the first kMaxLine characters of a line count, as a fixed line buffer reads it.
        std::string line(p, length < static_cast<std::size_t>(VehicleFileKeys::kMaxLine) ? length
                                                                                         : VehicleFileKeys::kMaxLine);
        std::string lineError;
        // A line that ends in \r\n keeps its \r here; Tokens stops at it.
        if (!ReadVehicleKeyLine(line.c_str(), keys, lineError)) {
            // The key keeps its value; the lines after it still count.
            error += (error.empty() ? "" : "; ") + ("line " + std::to_string(number) + ": " + lineError);
        }
        // The last line may lack a newline; a text ending in "\n" stops at the loop test without
        // an extra empty line.
        if (end == nullptr) {
            break;
        }
        p = end + 1;
    }
    return error.empty();
}

std::string VehicleModelPathFromLine(const char* line)
{
    std::string path = line != nullptr ? line : "";
    // Strips every trailing CR and LF; other trailing blanks stay in the path.
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) {
        path.pop_back();
    }
    return path;
}

std::string VehicleFilePath(const char* path, bool remoteClient)
{
    // A remote client's path gets the "MultiTXT/" prefix: "tank.txt" becomes "MultiTXT/tank.txt".
    // A null path gives the prefix alone, or empty text.
    std::string out = remoteClient ? "MultiTXT/" : "";
    out += path != nullptr ? path : "";
    return out;
}
