// The demo set's mounted guided launcher: its definition, its three-part model (body, "turret",
// "barrel"), its fire sound, crosshair and icons, and one launcher on the truck north-west of the start;
// and the demo tank: its vehicle file, body with four wheels, turret and gun models, and one tank
// standing east of the start.
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/demodata/DemoData.h"
#include "tools/demodata/writers/MapWriter.h"
#include "tools/demodata/writers/Q3dWriter.h"
#include "tools/demodata/writers/TgaWriter.h"
#include "tools/demodata/writers/WaveWriter.h"

namespace demotank {
namespace {

constexpr int kLauncherRate = 22050;
const std::string kLauncherFolder = "GameData/Items/Truck_Launcher/";
// North-west of the start, clear of the squad's first line of fire, on the bed of the demo truck standing
// there (DemoVehicles.cpp).
constexpr float kLauncherAt[2] = {-25.0f, 30.0f};
constexpr float kTankAt[2] = {40.0f, 30.0f};

// One named part of the model: a box of half extents (file units) at an offset from the part's
// own origin, which the part's position places.
Q3dObject Part(const char* name, float x, float y, float z, const char* texture = "paint.tga")
{
    Q3dObject part;
    part.name = name;
    part.position[0] = x;
    part.position[1] = y;
    part.position[2] = z;
    // Every part is painted from a texture beside its model: the game whitens a vehicle's vertex
    // colours when it loads them.
    Q3dMaterial paint;
    paint.texture0 = texture;
    part.materials.push_back(paint);
    return part;
}

void AddBlock(Q3dObject& part, float hx, float hy, float hz, float ox, float oy, float oz, std::uint32_t colour,
              std::uint32_t material = 0)
{
    const std::size_t first = part.triangles.size();
    AddQ3dBox(part, hx, hy, hz, material, colour);
    for (std::size_t t = first; t < part.triangles.size(); ++t)
        for (Q3dVertex& corner : part.triangles[t].vertices) {
            corner.position[0] += ox;
            corner.position[1] += oy;
            corner.position[2] += oz;
        }
}

// A blast: decaying noise over a tone whose pitch falls, as launches and gunfire sound.
struct Blast {
    double seconds;
    std::uint32_t seed;
    double noiseLevel, noiseDecay;
    double toneLevel, toneStart, toneFall, toneDecay;
};

std::vector<std::int16_t> BlastSound(const Blast& blast)
{
    const int length = int(kLauncherRate * blast.seconds);
    std::vector<std::int16_t> samples(std::size_t(length), 0);
    std::uint32_t state = blast.seed;
    for (int i = 0; i < length; ++i) {
        state = state * 22695477u + 1u;
        const double t = double(i) / kLauncherRate;
        const double noise = (double(state >> 16 & 0x7FFF) / 16384.0 - 1.0) * std::exp(-t * blast.noiseDecay);
        const double tone = std::sin(6.283185307 * (blast.toneStart - blast.toneFall * t) * t) * std::exp(-t * blast.toneDecay);
        samples[std::size_t(i)] = std::int16_t(std::lround(blast.noiseLevel * noise + blast.toneLevel * tone));
    }
    return samples;
}

// A launch: a rising hiss over a falling rumble, two thirds of a second.
std::vector<std::int16_t> LaunchSound() { return BlastSound({2.0 / 3.0, 2024u, 14000.0, 4.0, 12000.0, 70.0, 40.0, 6.0}); }

// The main gun: a sharp crack over a long low boom, a second and a half.
std::vector<std::int16_t> CannonSound() { return BlastSound({1.5, 1944u, 16000.0, 18.0, 15000.0, 55.0, 25.0, 2.5}); }

// The turret's drive: a geared whine with a motor's ripple, a seamless second (whole cycles).
std::vector<std::int16_t> TurretLoopSound()
{
    std::vector<std::int16_t> samples(std::size_t(kLauncherRate), 0);
    for (int i = 0; i < kLauncherRate; ++i) {
        const double t = double(i) / kLauncherRate;
        const double whine = std::sin(6.283185307 * 440.0 * t) * (0.6 + 0.4 * std::sin(6.283185307 * 30.0 * t));
        const double hum = std::sin(6.283185307 * 110.0 * t);
        samples[std::size_t(i)] = std::int16_t(std::lround(5000.0 * whine + 4000.0 * hum));
    }
    return samples;
}

// The turret's clutch taking or letting go: a short metallic clunk, pitched by variant.
std::vector<std::int16_t> ClunkSound(int variant)
{
    const int length = kLauncherRate / 4;
    std::vector<std::int16_t> samples(std::size_t(length), 0);
    const double pitch = 180.0 + 45.0 * variant;
    std::uint32_t state = 77u + std::uint32_t(variant);
    for (int i = 0; i < length; ++i) {
        state = state * 22695477u + 1u;
        const double t = double(i) / kLauncherRate;
        const double ring = std::sin(6.283185307 * pitch * t) * std::exp(-t * 25.0);
        const double knock = (double(state >> 16 & 0x7FFF) / 16384.0 - 1.0) * std::exp(-t * 80.0);
        samples[std::size_t(i)] = std::int16_t(std::lround(12000.0 * ring + 9000.0 * knock));
    }
    return samples;
}

// A crosshair picture: a ring, or open corner brackets, or a diamond, in one colour.
TgaImage Reticle(int shape, std::uint32_t colour)
{
    TgaImage image(64, 64, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float dx = std::fabs(float(x) - 31.5f), dy = std::fabs(float(y) - 31.5f);
            bool on = false;
            if (shape == 0)
                on = std::fabs(std::hypot(dx, dy) - 20.0f) < 1.2f || ((x == 31 || y == 31) && std::hypot(dx, dy) < 8.0f);
            else if (shape == 1)
                on = (dx > 20.0f && dx < 23.0f && dy > 12.0f && dy < 23.0f) || (dy > 20.0f && dy < 23.0f && dx > 12.0f && dx < 23.0f);
            else
                on = std::fabs(dx + dy - 22.0f) < 1.5f;
            if (on)
                image.At(x, y) = colour;
        }
    return image;
}

// The tank's sounds and its driver's display pictures.
void WriteTankSoundsAndDisplay(const DemoDataWriter& out)
{
    out.writeFile("Sound/Vehicles/tank-fire.wav", WriteWave(CannonSound(), kLauncherRate, 1));
    out.writeFile("Sound/Vehicles/turret_loop.wav", WriteWave(TurretLoopSound(), kLauncherRate, 1));
    for (int i = 1; i <= 4; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Sound/Vehicles/turretStartStop%02d.wav", i);
        out.writeFile(name, WriteWave(ClunkSound(i), kLauncherRate, 1));
    }
    const std::string ui = "GameData/Interface/";
    out.writeFile(ui + "white.tga", WriteTga(TgaImage(8, 8, 0xFFFFFFFFu), 32));
    TgaImage shell(16, 32, 0);
    for (int y = 2; y < 30; ++y)
        for (int x = 4; x < 12; ++x)
            if (y > 8 || std::fabs(float(x) - 7.5f) < float(y) * 0.6f)
                shell.At(x, y) = y > 24 ? 0xFFC09040u : 0xFF707860u;
    out.writeFile(ui + "rocketammo.tga", WriteTga(shell, 32));
    out.writeFile(ui + "tankCHair.tga", WriteTga(Reticle(0, 0xFF40FF40u), 32));
    out.writeFile(ui + "tankCHair2.tga", WriteTga(Reticle(1, 0xFFFFE040u), 32));
    out.writeFile(ui + "tankLocO.tga", WriteTga(Reticle(2, 0xFFFFFFFFu), 32));
}

std::string LauncherDefinition()
{
    const std::string f = kLauncherFolder;
    return "Truck Launcher, item name\r\nMounted Launcher\r\n" + f + "icon.tga\r\n0, weight\r\n0, magazine weight\r\n"
           "0, magazines\r\n2, slot\r\n3, restriction\r\nMounted Launcher\r\nRifle\r\n"
           "@ killed # with the mounted launcher\r\n@ killed teammate # with the mounted launcher\r\n"
           "@ killed himself with the mounted launcher\r\n" + f + "truck_weapon.q3d\r\n"
           // The weapon block: accuracies, 20 rockets, no spare magazines, ranges, noise, 4 s
           // between shots, skill 5, the carrying bone and model, damage 300 to 500, rating.
           "0.9, AI accuracy\r\n0.9, player accuracy\r\n20, magazine capacity\r\n1, bullets per shot\r\n"
           "0.005, spread\r\n0, most magazines\r\n400, effective range\r\n400, range\r\n900, noise\r\n"
           "4, fire interval\r\n1, burst\r\n0, single shot or scope\r\n5, skill\r\nBip01 R Hand\r\n" + f +
           "truck_weapon.q3d\r\n300, damage\r\n500, second damage value\r\n1000, target rating\r\n"
           "-\r\n" + f + "ammo.tga\r\n-\r\n-\r\n-\r\n-\r\n-\r\n";
}

// The tank's body and four wheels (file units, a tenth of the world's): a hull 8 wide, 3 tall and
// 14 long on wheels of radius 1.5.
std::vector<Q3dObject> TankHull()
{
    Q3dObject hull = Part("Body", 0, 0, 0, "tank.tga");
    AddBlock(hull, 40.0f, 15.0f, 70.0f, 0, 0, 0, 0xFF4A5A3Au);
    // The treads along both sides, painted with the animated tread texture.
    Q3dMaterial tread;
    tread.texture0 = "tank-tread.tga";
    hull.materials.push_back(tread);
    for (const float side : {-44.0f, 44.0f})
        AddBlock(hull, 4.0f, 12.0f, 72.0f, side, -6.0f, 0, 0xFFFFFFFFu, 1);
    std::vector<Q3dObject> parts = {hull};
    const float at[4][2] = {{-34, 45}, {-34, -45}, {34, -45}, {34, 45}};
    for (int i = 0; i < 4; ++i) {
        Q3dObject wheel = Part(("wheel" + std::to_string(i)).c_str(), at[i][0], -15.0f, at[i][1], "tank-wheel.tga");
        AddBlock(wheel, 6.0f, 15.0f, 15.0f, 0, 0, 0, 0xFF202020u);
        parts.push_back(wheel);
    }
    return parts;
}

std::string TankFile()
{
    return "Demo Tank\n"
           "GameData/Vehicles/tank.q3d\n"
           "CHASSIS_MASS 6000\n"
           "HEIGHT 1.5\n"
           "WHEEL_MASS 200\n"
           "MAX_FORWARD_SPEED 50\n"
           "ENGINE_POWER 2400000\n"
           "BRAKING_TORQUE 80000\n"
           "MAX_PASSENGERS 1\n"
           "FIRST_PERSON_CAM_OFFSET 0 4 2\n"
           "THIRD_PERSON_CAM_DIST 35\n"
           "BODY_ARMOR 5000\n"
           "TROOP_PROTECTION 90\n"
           "ENGINE_DRIVE_SOUND GameData/Vehicles/Sounds/engine.wav\n"
           "ENGINE_IDLE_SOUND GameData/Vehicles/Sounds/idle.wav\n"
           "ENTER_SOUND GameData/Vehicles/Sounds/door.wav\n"
           "EXIT_SOUND GameData/Vehicles/Sounds/door.wav\n"
           "DAMAGE_SMOKE gamedata/fx/fireSmoke.par\n"
           "DAMAGE_SMOKE_OFFSET 0 0.5 -3\n";
}

// A tread's picture: dark links with light cleats across it, the cleats moved down by a quarter
// of their spacing in each of the four frames, so that the frames in turn roll the tread.
TgaImage TreadFrame(int frame)
{
    TgaImage image(16, 16, 0xFF2A2A26u);
    for (int y = 0; y < 16; ++y)
        if ((y + 16 - frame) % 4 == 0)
            for (int x = 0; x < 16; ++x)
                image.At(x, y) = 0xFF8A8A80u;
    return image;
}

void WriteTreads(const DemoDataWriter& out, const std::string& folder)
{
    std::string line = "texanim 8 4";
    for (int frame = 0; frame < 4; ++frame) {
        const std::string name = "GameData/Vehicles/tank-tread" + std::to_string(frame) + ".tga";
        out.writeFile(name, WriteTga(TreadFrame(frame), 24));
        line += " " + name;
    }
    out.writeFile(folder + "tank-tread.tga", WriteTga(TreadFrame(0), 24));
    out.writeText(folder + "tank-tread.shd", line + "\n");
}

} // namespace
} // namespace demotank

void AddDemoTankObjects(const DemoDataWriter& out, MapFile& map, float (*groundHeight)(float x, float z))
{
    using namespace demotank;
    const std::string& f = kLauncherFolder;
    // Body: a pedestal on the truck's bed (its origin on the ground under the bed, the bed's top
    // 3.5 above it) that the gunner stands on, with a post; the turret turns on the post; the
    // barrel points along z from the turret's top, the gunner behind and below its breech.
    Q3dObject body = Part("body", 0, 0, 0);
    AddBlock(body, 30.0f, 25.0f, 40.0f, 0, 60.0f, 0, 0xFF4A5A3Au);
    AddBlock(body, 4.0f, 25.0f, 4.0f, 0, 70.0f, 15.0f, 0xFF3A4A2Au);
    Q3dObject turret = Part("turret", 0, 100, 15);
    AddBlock(turret, 10.0f, 6.0f, 10.0f, 0, 0, 0, 0xFF404840u);
    Q3dObject barrel = Part("barrel", 0, 116, 15);
    AddBlock(barrel, 5.0f, 5.0f, 32.0f, 0, 0, 12.0f, 0xFF303830u);
    out.writeFile(f + "truck_weapon.q3d", WriteLitQ3dModel({body, turret, barrel}));
    out.writeFile(f + "paint.tga", WriteTga(TgaImage(8, 8, 0xFF4A5A3Au), 24));
    out.writeFile(f + "icon.tga", WriteTga(TgaImage(64, 32, 0xFF4A5A3Au), 24));
    out.writeFile(f + "ammo.tga", WriteTga(TgaImage(16, 16, 0xFFC08030u), 24));
    TgaImage ring(64, 64, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float r = std::hypot(float(x) - 31.5f, float(y) - 31.5f);
            if (std::fabs(r - 24.0f) < 1.2f || ((x == 31 || y == 31) && r < 12.0f))
                ring.At(x, y) = 0xFFFF6040u;
        }
    out.writeFile(f + "Crosshair.tga", WriteTga(ring, 32));
    out.writeFile(f + "fire.wav", WriteWave(LaunchSound(), kLauncherRate, 1));
    out.writeText("GameData/Items/Truck_Launcher.idf", LauncherDefinition());

    const int launcher = int(map.entries.size());
    map.entries.push_back({"lamp.q3d", "MountedLauncher", {"item Truck Launcher", "", "", "", ""}, 1, 0});
    PlaceOnGround(map, launcher, kLauncherAt[0], kLauncherAt[1], groundHeight);

    WriteTankSoundsAndDisplay(out);
    out.writeFile("GameData/Vehicles/tank.q3d", WriteLitQ3dModel(TankHull()));
    const std::pair<const char*, std::uint32_t> paints[] = {
        {"tank.tga", 0xFF4A5A3Au}, {"tank-wheel.tga", 0xFF202020u}, {"tank-turret.tga", 0xFF404A38u}, {"tank-gun.tga", 0xFF303830u}};
    for (const auto& [texture, colour] : paints) {
        out.writeFile(std::string("GameData/Vehicles/") + texture, WriteTga(TgaImage(8, 8, colour), 24));
        out.writeFile(map.objectDirectory + texture, WriteTga(TgaImage(8, 8, colour), 24));
    }
    WriteTreads(out, "GameData/Vehicles/");
    WriteTreads(out, map.objectDirectory);
    Q3dObject tankTurret = Part("Turret", 0, 25, -5, "tank-turret.tga");
    AddBlock(tankTurret, 25.0f, 10.0f, 30.0f, 0, 0, 0, 0xFF404A38u);
    out.writeFile("GameData/Vehicles/tank-turret.q3d", WriteLitQ3dModel({tankTurret}));
    Q3dObject tankGun = Part("Gun", 0, 5, 30, "tank-gun.tga");
    AddBlock(tankGun, 3.0f, 3.0f, 40.0f, 0, 0, 35.0f, 0xFF303830u);
    out.writeFile("GameData/Vehicles/tank-gun.q3d", WriteLitQ3dModel({tankGun}));
    out.writeText("GameData/Vehicles/tank.txt", TankFile());
    out.writeFile(map.objectDirectory + "demotank.q3d", WriteLitQ3dModel({TankHull()[0]}));
    const int tank = int(map.entries.size());
    map.entries.push_back({"demotank.q3d", "DemoTank", {"tank GameData/Vehicles/tank.txt", "", "", "", ""}, 1, 0});
    MapFilePlacement parked;
    parked.position[0] = kTankAt[0];
    parked.position[1] = groundHeight(kTankAt[0], kTankAt[1]) + 3.0f;
    parked.position[2] = kTankAt[1];
    parked.library = tank;
    map.placements.push_back(parked);
}
