// The demo set's car and truck: their vehicle files, their models (a body and four parts named
// "wheel"), the car's "-alt" body shown while seats stand empty, the armour and tyre-track
// pictures, synthesised engine, tyre, brake, door and crash sounds, an empty car on the demo map
// near the start and the truck that carries the mounted launcher north-west of it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "tools/demodata/DemoData.h"
#include "tools/demodata/writers/MapWriter.h"
#include "tools/demodata/writers/Q3dWriter.h"
#include "tools/demodata/writers/TgaWriter.h"
#include "tools/demodata/writers/WaveWriter.h"

namespace demovehicles {
namespace {

constexpr int kRate = 22050;
// The empty car stands west of the start, facing north like the squad, off the way to the lake
// and the grounds east and south-west of the start where shots and grenades are tried.
constexpr float kCarX = -45.0f;
constexpr float kCarZ = -5.0f;
constexpr std::uint32_t kCarPaint = 0xFF3050A0u;
constexpr std::uint32_t kCabinPaint = 0xFF8090A0u;
constexpr std::uint32_t kTyrePaint = 0xFF202020u;
constexpr std::uint32_t kTruckPaint = 0xFF506040u;
constexpr std::uint32_t kTruckCabPaint = 0xFF607050u;
// The truck stands north-west of the start, under the mounted launcher 4 behind its centre.
constexpr float kTruckX = -25.0f;
constexpr float kTruckZ = 34.0f;

// A material painted with one of the car's textures: the game whitens a vehicle's vertex colours
// on loading, so its colours come from textures.
Q3dMaterial Paint(const char* texture)
{
    Q3dMaterial material;
    material.texture0 = texture;
    return material;
}

// A vehicle's build in file units (the game loads vehicles at a tenth of their size, and a soldier
// stands 6 units tall): a body box, a cab or cabin box on it, four box wheels under its corners.
struct VehicleShape {
    float body[3];      // half extents
    float cab[3];       // half extents
    float cabAt[2];     // the cab's centre: height and length offsets from the body's centre
    float wheelAt[2];   // wheel centres: across and along the body
    float wheelRadius;
    float wheelHalfWidth;
    const char* paint;
    const char* cabPaint;

    // How far the wheels reach below the body's centre.
    float WheelBottom() const { return body[1] + wheelRadius; }
};

// The car: 6.2 wide, 2.4 tall and 15 long on wheels of radius 1.1, with a cabin, about 5 tall in all
// (a 4.5 m car beside 1.8 m soldiers).
constexpr VehicleShape kCar{{31.0f, 12.0f, 75.0f}, {26.0f, 8.0f, 30.0f}, {20.0f, -8.0f}, {27.0f, 48.0f}, 11.0f, 4.0f,
                            "car.tga", "cabin.tga"};
// The truck: a chassis and bed 8 wide and 22 long (the bed's top 3.5 above the ground) with a cab 7.6
// wide and 4 tall at the front, on wheels of radius 1.5.
constexpr VehicleShape kTruck{{40.0f, 10.0f, 110.0f}, {38.0f, 20.0f, 22.0f}, {30.0f, 88.0f}, {34.0f, 75.0f}, 15.0f, 6.0f,
                              "truck.tga", "truckcab.tga"};

// A body and four wheels; roofless (no cabin) when open.
std::vector<Q3dObject> VehicleModel(const VehicleShape& shape, bool open)
{
    std::vector<Q3dObject> objects;
    Q3dObject body;
    body.name = "Body";
    body.materials.push_back(Paint(shape.paint));
    body.materials.push_back(Paint(shape.cabPaint));
    AddQ3dBox(body, shape.body[0], shape.body[1], shape.body[2], 0);
    if (!open) {
        Q3dObject cabin;
        AddQ3dBox(cabin, shape.cab[0], shape.cab[1], shape.cab[2], 1);
        for (Q3dTriangle triangle : cabin.triangles) {
            for (Q3dVertex& vertex : triangle.vertices) {
                vertex.position[1] += shape.cabAt[0];
                vertex.position[2] += shape.cabAt[1];
            }
            body.triangles.push_back(triangle);
        }
    }
    objects.push_back(body);
    const float across = shape.wheelAt[0], along = shape.wheelAt[1];
    const float at[4][2] = {{-across, along}, {-across, -along}, {across, -along}, {across, along}};
    for (int i = 0; i < 4; ++i) {
        Q3dObject wheel;
        wheel.name = "wheel" + std::to_string(i + 1);
        wheel.materials.push_back(Paint("tyre.tga"));
        AddQ3dBox(wheel, shape.wheelHalfWidth, shape.wheelRadius, shape.wheelRadius, 0);
        wheel.position[0] = at[i][0];
        wheel.position[1] = -shape.body[1];
        wheel.position[2] = at[i][1];
        objects.push_back(wheel);
    }
    return objects;
}

// The placeholder standing on the map: the closed vehicle in one object, in file units like every
// map object (the map loads them at a tenth), its wheels on the ground at the object's origin.
Q3dObject Placeholder(const VehicleShape& shape, const char* name)
{
    const std::vector<Q3dObject> parts = VehicleModel(shape, false);
    Q3dObject whole = parts[0];
    whole.name = name;
    whole.materials.push_back(Paint("tyre.tga"));
    for (std::size_t p = 1; p < parts.size(); ++p)
        for (Q3dTriangle triangle : parts[p].triangles) {
            for (Q3dVertex& vertex : triangle.vertices) {
                for (int axis = 0; axis < 3; ++axis)
                    vertex.position[axis] += parts[p].position[axis];
            }
            triangle.material = 2;
            whole.triangles.push_back(triangle);
        }
    for (Q3dTriangle& triangle : whole.triangles)
        for (Q3dVertex& vertex : triangle.vertices)
            vertex.position[1] += shape.WheelBottom();
    return whole;
}

// A vehicle file: the name, the model and the keys.
std::string VehicleFile(const char* name, const std::string& model, const std::string& keys)
{
    return std::string(name) + "\n" + model + "\n" + keys;
}

// A motor's hum: a fundamental and its harmonics with a little roughness, a seamless loop.
std::vector<std::int16_t> Engine(double frequency, double level)
{
    const int length = kRate; // one second; every partial completes whole cycles
    std::vector<std::int16_t> samples(std::size_t(length), 0);
    const double f = std::round(frequency);
    for (int i = 0; i < length; ++i) {
        const double t = double(i) / kRate;
        const double w = 2.0 * std::numbers::pi * f * t;
        const double value = 0.5 * std::sin(w) + 0.25 * std::sin(2 * w) + 0.15 * std::sin(3 * w) + 0.1 * std::sin(5 * w);
        samples[std::size_t(i)] = std::int16_t(std::lround(level * value * 32000.0));
    }
    return samples;
}

std::vector<std::int16_t> Noise(int milliseconds, double decay, double level, std::uint32_t seed)
{
    std::vector<std::int16_t> samples;
    std::uint32_t state = seed;
    const int length = kRate * milliseconds / 1000;
    for (int i = 0; i < length; ++i) {
        state = state * 1664525u + 1013904223u;
        const double t = double(i) / kRate;
        const double value = double(state >> 16) / 32768.0 - 1.0;
        samples.push_back(std::int16_t(std::lround(level * std::exp(-t * decay) * value * 32000.0)));
    }
    return samples;
}

TgaImage ArmourIcon()
{
    TgaImage image(32, 32, 0x00000000u);
    for (int y = 4; y < 28; ++y)
        for (int x = 4; x < 28; ++x)
            image.pixels[std::size_t(y * 32 + x)] = (y < 14 && (x < 8 || x > 23)) ? 0u : 0xFFD0D0D0u;
    return image;
}

TgaImage TyreTrack()
{
    TgaImage image(16, 16, 0x00000000u);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.pixels[std::size_t(y * 16 + x)] = (y % 4 < 2) ? 0xB0202020u : 0x60202020u;
    return image;
}

// The terrain's height at a point, between the corners that the generator's height function
// answers for (it answers with the nearest corner's).
float TerrainAt(float x, float z, float (*groundHeight)(float x, float z))
{
    constexpr float cell = 10.0f;
    const float x0 = std::floor(x / cell) * cell, z0 = std::floor(z / cell) * cell;
    const float fx = (x - x0) / cell, fz = (z - z0) / cell;
    const float near = groundHeight(x0, z0) * (1.0f - fx) + groundHeight(x0 + cell, z0) * fx;
    const float far = groundHeight(x0, z0 + cell) * (1.0f - fx) + groundHeight(x0 + cell, z0 + cell) * fx;
    return near * (1.0f - fz) + far * fz;
}

// A vehicle facing north placed on its wheels: at the ground's height under its centre, pitched
// and rolled with the slope under the wheels, so that its body stands clear of the hillside
// instead of sunk into it (a sunk body is walked over and passes under the view).
void PlaceVehicle(MapFile& map, int entry, const VehicleShape& shape, float x, float z,
                  float (*groundHeight)(float x, float z))
{
    PlaceOnGround(map, entry, x, z, groundHeight);
    const float across = shape.wheelAt[0] * 0.1f, along = shape.wheelAt[1] * 0.1f;
    const float frontLeft = TerrainAt(x - across, z + along, groundHeight);
    const float frontRight = TerrainAt(x + across, z + along, groundHeight);
    const float rearLeft = TerrainAt(x - across, z - along, groundHeight);
    const float rearRight = TerrainAt(x + across, z - along, groundHeight);
    MapFilePlacement& placement = map.placements.back();
    placement.position[1] = (frontLeft + frontRight + rearLeft + rearRight) / 4.0f;
    // A turn about x by a positive angle tips the nose down; about z it lifts the right side.
    const float pitch = -std::asin(std::clamp((frontLeft + frontRight - rearLeft - rearRight) / (4.0f * along), -1.0f, 1.0f));
    const float roll = std::asin(std::clamp((frontRight + rearRight - frontLeft - rearLeft) / (4.0f * across), -1.0f, 1.0f));
    const float px = std::sin(pitch / 2.0f), pw = std::cos(pitch / 2.0f);
    const float rz = std::sin(roll / 2.0f), rw = std::cos(roll / 2.0f);
    placement.rotation[0] = px * rw;
    placement.rotation[1] = px * rz;
    placement.rotation[2] = pw * rz;
    placement.rotation[3] = pw * rw;
}

} // namespace
} // namespace demovehicles

void AddDemoVehicleObjects(const DemoDataWriter& out, MapFile& map, float (*groundHeight)(float x, float z))
{
    using namespace demovehicles;
    const std::string folder = "GameData/Vehicles/";
    const std::string sounds = folder + "Sounds/";
    out.writeFile(folder + "car.q3d", WriteLitQ3dModel(VehicleModel(kCar, false)));
    out.writeFile(folder + "car-alt.q3d", WriteLitQ3dModel({VehicleModel(kCar, true)[0]}));
    out.writeFile(folder + "truck.q3d", WriteLitQ3dModel(VehicleModel(kTruck, false)));
    for (const std::string& at : {folder, map.objectDirectory}) {
        out.writeFile(at + "car.tga", WriteTga(TgaImage(8, 8, kCarPaint), 24));
        out.writeFile(at + "cabin.tga", WriteTga(TgaImage(8, 8, kCabinPaint), 24));
        out.writeFile(at + "tyre.tga", WriteTga(TgaImage(8, 8, kTyrePaint), 24));
        out.writeFile(at + "truck.tga", WriteTga(TgaImage(8, 8, kTruckPaint), 24));
        out.writeFile(at + "truckcab.tga", WriteTga(TgaImage(8, 8, kTruckCabPaint), 24));
    }
    out.writeFile("GameData/Interface/cararmor.tga", WriteTga(ArmourIcon(), 32));
    out.writeFile("GameData/fx/tiretrack.tga", WriteTga(TyreTrack(), 32));
    out.writeFile(sounds + "engine.wav", WriteWave(Engine(60.0, 0.5), kRate, 1));
    out.writeFile(sounds + "idle.wav", WriteWave(Engine(30.0, 0.35), kRate, 1));
    out.writeFile(sounds + "skid.wav", WriteWave(Noise(1000, 0.0, 0.25, 7u), kRate, 1));
    out.writeFile(sounds + "brake.wav", WriteWave(Noise(400, 6.0, 0.4, 11u), kRate, 1));
    out.writeFile(sounds + "door.wav", WriteWave(Noise(150, 30.0, 0.6, 13u), kRate, 1));
    out.writeFile(sounds + "crash.wav", WriteWave(Noise(600, 8.0, 0.9, 17u), kRate, 1));
    out.writeFile(sounds + "gear.wav", WriteWave(Noise(100, 40.0, 0.4, 19u), kRate, 1));
    const std::string carKeys = "CHASSIS_MASS 3000\n"
                  "HEIGHT 1.2\n"
                  "WHEEL_MASS 40\n"
                  "MAX_FORWARD_SPEED 90\n"
                  "ENGINE_POWER 2400000\n"
                  "BRAKING_TORQUE 60000\n"
                  "MAX_PASSENGERS 4\n"
                  "FIRST_PERSON_CAM_OFFSET -0.6 2.2 0.5\n"
                  "THIRD_PERSON_CAM_DIST 20\n"
                  "BODY_ARMOR 1500\n"
                  "TROOP_PROTECTION 40\n"
                  "ENGINE_DRIVE_SOUND GameData/Vehicles/Sounds/engine.wav\n"
                  "ENGINE_IDLE_SOUND GameData/Vehicles/Sounds/idle.wav\n"
                  "SKID_SOUND GameData/Vehicles/Sounds/skid.wav\n"
                  "BRAKE_SOUND GameData/Vehicles/Sounds/brake.wav\n"
                  "ENTER_SOUND GameData/Vehicles/Sounds/door.wav\n"
                  "EXIT_SOUND GameData/Vehicles/Sounds/door.wav\n"
                  "COLLISION_SOUNDS GameData/Vehicles/Sounds/crash.wav GameData/Vehicles/Sounds/crash.wav\n"
                  "GEAR_1_SOUND GameData/Vehicles/Sounds/gear.wav\n"
                  "GEAR_2_SOUND GameData/Vehicles/Sounds/gear.wav\n"
                  "EXHAUST_PARTICLE_SYSTEM gamedata/fx/tireSmoke.par\n"
                  "EXHAUST_OFFSET 1.2 -0.8 -3.8\n"
                  "DAMAGE_SMOKE gamedata/fx/fireSmoke.par\n"
                  "DAMAGE_SMOKE_OFFSET 0 0.5 2.5\n";
    out.writeText(folder + "car.txt", VehicleFile("Demo Car", folder + "car.q3d", carKeys));
    // The truck: heavier and slower, two seats in the cab, the launcher's gunner on the bed.
    out.writeText(folder + "truck.txt",
                  VehicleFile("Demo Truck", folder + "truck.q3d",
                              "CHASSIS_MASS 6000\n"
                              "HEIGHT 1.0\n"
                              "WHEEL_MASS 80\n"
                              "MAX_FORWARD_SPEED 60\n"
                              "ENGINE_POWER 2400000\n"
                              "BRAKING_TORQUE 80000\n"
                              "MAX_PASSENGERS 2\n"
                              "FIRST_PERSON_CAM_OFFSET -1 4.5 7\n"
                              "THIRD_PERSON_CAM_DIST 28\n"
                              "BODY_ARMOR 2000\n"
                              "TROOP_PROTECTION 40\n"
                              "ENGINE_DRIVE_SOUND GameData/Vehicles/Sounds/engine.wav\n"
                              "ENGINE_IDLE_SOUND GameData/Vehicles/Sounds/idle.wav\n"
                              "BRAKE_SOUND GameData/Vehicles/Sounds/brake.wav\n"
                              "ENTER_SOUND GameData/Vehicles/Sounds/door.wav\n"
                              "EXIT_SOUND GameData/Vehicles/Sounds/door.wav\n"
                              "COLLISION_SOUNDS GameData/Vehicles/Sounds/crash.wav GameData/Vehicles/Sounds/crash.wav\n"
                              "DAMAGE_SMOKE gamedata/fx/fireSmoke.par\n"
                              "DAMAGE_SMOKE_OFFSET 0 1 9\n"));
    out.writeFile(map.objectDirectory + "democar.q3d", WriteLitQ3dModel({Placeholder(kCar, "Car")}));
    const int car = int(map.entries.size());
    map.entries.push_back({"democar.q3d", "DemoCar", {"vehicle GameData/Vehicles/car.txt", "", "", "", ""}, 1, 0});
    PlaceVehicle(map, car, kCar, kCarX, kCarZ, groundHeight);
    out.writeFile(map.objectDirectory + "demotruck.q3d", WriteLitQ3dModel({Placeholder(kTruck, "Truck")}));
    const int truck = int(map.entries.size());
    map.entries.push_back({"demotruck.q3d", "DemoTruck", {"vehicle GameData/Vehicles/truck.txt", "", "", "", ""}, 1, 0});
    PlaceOnGround(map, truck, kTruckX, kTruckZ, groundHeight);
}
