// The airstrike radio and what it calls in, and the demo map's destroyable fuel tank with its
// wreck and an airstrike zone beside it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/demodata/DemoData.h"
#include "tools/demodata/LabelFont.h"
#include "tools/demodata/writers/MapWriter.h"
#include "tools/demodata/writers/Q3dWriter.h"
#include "tools/demodata/writers/TgaWriter.h"
#include "tools/demodata/writers/WaveWriter.h"

namespace demoairstrike {
namespace {

// Noise and Beeps turn seconds into sample counts and sample indices back into seconds with this
// rate, and Wave writes the same rate, so lengths and pitches hold if it changes.
constexpr int kSoundRate = 22050;
// The radio's folder ends in a slash, so file names are appended to it directly.
const std::string kRadio = "GameData/Items/Radio/";

// The fuel tank stands west of the start, off the squad's first paths; the zone marker by it.
constexpr float kTankX = -70.0f, kTankZ = 40.0f;
// The zone marker stands 20 units farther west and 20 farther along z than the tank.
constexpr float kZoneX = -90.0f, kZoneZ = 60.0f;

// Noise through a low-pass filter under an envelope that rises in attack seconds and decays with
// the rate: bursts, rumbles and radio hiss by their settings.
std::vector<std::int16_t> Noise(float seconds, float attack, float decay, float smoothing, float loudness,
                                std::uint32_t seed)
{
    // The length is truncated to whole samples: 2.0 seconds give 44100.
    std::vector<std::int16_t> samples(std::size_t(seconds * float(kSoundRate)), 0);
    float low = 0.0f;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // A linear congruential step that wraps modulo 2^32; the same seed gives the same sound on
        // every run, so each call passes its own seed.
        seed = seed * 1664525u + 1013904223u;
        // Shifting by 9 keeps the top 23 bits; dividing by 2^23 gives [0, 1), which is then mapped
        // to [-1, 1).
        const float noise = float(seed >> 9) / float(1u << 23) * 2.0f - 1.0f;
        // A one-pole low-pass filter: smoothing 1 passes the noise unchanged, and smaller values
        // leave a deeper rumble. For example, flight.wav uses 0.03 and chatter.wav uses 0.6.
        low += (noise - low) * smoothing;
        const float t = float(i) / float(kSoundRate);
        // The envelope ramps linearly to 1 over the attack and then falls off exponentially. For
        // boom1 (attack 0.005, decay 2) it is 1 × e^-1 ≈ 0.37 at half a second; a decay of 0, as
        // in flight.wav, holds the full level throughout.
        const float envelope = std::min(1.0f, t / attack) * std::exp(-decay * t);
        // A loudness above 1 drives the signal into the clamp, which clips it; 30000 keeps full
        // scale inside the int16 range.
        samples[i] = std::int16_t(std::clamp(low * envelope * loudness, -1.0f, 1.0f) * 30000.0f);
    }
    return samples;
}

// Two short beeps, a radio's call sign.
std::vector<std::int16_t> Beeps(float frequency)
{
    // 0.6 seconds: 22050 × 6 / 10 = 13230 samples.
    std::vector<std::int16_t> samples(std::size_t(kSoundRate * 6 / 10), 0);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float t = float(i) / float(kSoundRate);
        // The tone sounds from 0 to 0.2 s and from 0.3 to 0.5 s, and is silent between the two and
        // after.
        const bool on = t < 0.2f || (t > 0.3f && t < 0.5f);
        // 0.3 of 30000 gives a peak of 9000; 6.2831853 is 2π.
        samples[i] = on ? std::int16_t(0.3f * std::sin(6.2831853f * frequency * t) * 30000.0f) : 0;
    }
    return samples;
}

void Wave(const DemoDataWriter& out, const std::string& path, const std::vector<std::int16_t>& samples)
{
    out.writeFile(path, WriteWave(samples, kSoundRate, 1));
}

// The object has one material and no triangles yet; callers add shapes after creating it.
Q3dObject Solid(const char* name, const char* texture)
{
    Q3dObject object;
    object.name = name;
    Q3dMaterial material;
    material.texture0 = texture;
    object.materials.push_back(material);
    return object;
}

// Only triangles from index from onward move. Callers record the triangle count before adding a
// part, so the part is placed without moving what was built before it.
void Shift(Q3dObject& object, float x, float y, float z, std::size_t from)
{
    for (std::size_t i = from; i < object.triangles.size(); ++i)
        for (Q3dVertex& v : object.triangles[i].vertices) {
            v.position[0] += x;
            v.position[1] += y;
            v.position[2] += z;
        }
}

// The radio's scales show the models at a tenth of their size: the bomber spans 30 units, the
// marker stands 4.
std::vector<std::uint8_t> Bomber()
{
    Q3dObject plane = Solid("bomber", "bomber.tga");
    AddQ3dBox(plane, 12.0f, 12.0f, 90.0f, 0);  // fuselage along z, the flight direction
    // The count is taken before the wings are added, so the Shift below moves only the wings, 10
    // units forward.
    std::size_t at = plane.triangles.size();
    AddQ3dBox(plane, 150.0f, 3.0f, 20.0f, 0);  // wings
    Shift(plane, 0.0f, 0.0f, 10.0f, at);
    at = plane.triangles.size();
    AddQ3dBox(plane, 50.0f, 2.0f, 10.0f, 0);   // tail plane
    // The tail plane goes 80 back along z, behind the fuselage's 90-unit length.
    Shift(plane, 0.0f, 0.0f, -80.0f, at);
    return WriteLitQ3dModel({plane});
}

std::vector<std::uint8_t> Marker()
{
    Q3dObject marker = Solid("marker", "marker.tga");
    AddQ3dCylinder(marker, 1.5f, 1.5f, 40.0f, 6, 0);
    const std::size_t at = marker.triangles.size();
    AddQ3dBox(marker, 10.0f, 6.0f, 1.0f, 0); // the flag
    // The flag moves 10 along x and 32 up, beside the top of the 40-unit pole.
    Shift(marker, 10.0f, 32.0f, 0.0f, at);
    return WriteLitQ3dModel({marker});
}

std::vector<std::uint8_t> Handset(bool held)
{
    Q3dObject radio = Solid("radio", "radio.tga");
    // Held, the radio stands 6 high and 2 deep; on the ground, the same box lies flat, 2 high and
    // 6 deep.
    AddQ3dBox(radio, 3.0f, held ? 6.0f : 2.0f, held ? 2.0f : 6.0f, 0);
    return WriteLitQ3dModel({radio});
}

std::string RadioDefinition()
{
    // Lines end in CRLF, and numeric lines carry their label after a comma.
    std::string text = "Air Strike Radio, item name\r\nAir Strike Radio\r\n" + kRadio +
                       "icon.tga\r\n1, weight\r\n0, unit weight\r\n2, airstrikes\r\n2, slot\r\n0, restriction\r\n"
                       "AirStrikeRadio\r\nUnarmed\r\n@ bombed #\r\n@ bombed teammate #\r\n@ bombed himself\r\n" +
                       kRadio + "world.q3d\r\n";
    const std::vector<std::string> lines = {
        "Bip01 R Hand", kRadio + "held.q3d", kRadio + "radio.wav", kRadio + "chatter.wav", kRadio + "refusal.wav",
        "2, explosion variants", kRadio + "boom1.wav", kRadio + "boom2.wav", "GameData/fx/exp/small-ex_01.par",
        "GameData/fx/GroundExp/GroundExp.par", kRadio + "bomber.q3d", "0.1, bomber scale", kRadio + "flight.wav",
        kRadio + "marker.q3d", "0.1, marker scale", "4, approach delay", "120, flight height",
        "8, flight duration", "400, damage", "60, blast radius", "150, aim distance", "NAPALM", "5, bombs",
        "0.1, bomb interval", "3, campaign airstrikes"};
    // Every line, the last included, gets its CRLF.
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace
} // namespace demoairstrike

void AddDemoAirstrikeObjects(const DemoDataWriter& out, MapFile& map, float (*groundHeight)(float x, float z))
{
    using namespace demoairstrike;
    // The radio and what it calls in.
    out.writeText("GameData/Items/Radio.idf", RadioDefinition());
    out.writeFile(kRadio + "icon.tga", WriteTga(DemoItemIcon(LabelFont(), "Air Strike Radio", 0xFF405028u), 24));
    out.writeFile(kRadio + "radio.tga", WriteTga(TgaImage(8, 8, 0xFF304020u), 24));
    out.writeFile(kRadio + "bomber.tga", WriteTga(TgaImage(8, 8, 0xFF505860u), 24));
    out.writeFile(kRadio + "marker.tga", WriteTga(TgaImage(8, 8, 0xFFE03020u), 24));
    out.writeFile(kRadio + "world.q3d", Handset(false));
    out.writeFile(kRadio + "held.q3d", Handset(true));
    out.writeFile(kRadio + "bomber.q3d", Bomber());
    out.writeFile(kRadio + "marker.q3d", Marker());
    Wave(out, kRadio + "radio.wav", Beeps(1400.0f));
    Wave(out, kRadio + "refusal.wav", Beeps(400.0f));
    Wave(out, kRadio + "chatter.wav", Noise(2.0f, 0.05f, 0.3f, 0.6f, 0.5f, 31));
    Wave(out, kRadio + "flight.wav", Noise(3.0f, 0.01f, 0.0f, 0.03f, 2.0f, 32));
    Wave(out, kRadio + "boom1.wav", Noise(2.5f, 0.005f, 2.0f, 0.08f, 3.0f, 33));
    Wave(out, kRadio + "boom2.wav", Noise(2.0f, 0.005f, 2.5f, 0.1f, 3.0f, 34));

    // The fuel tank: 150 health, a blast of 120 over 30 units when it goes, its wreck left behind.
    Q3dObject tank = Solid("fueltank", "fueltank.tga");
    AddQ3dCylinder(tank, 40.0f, 40.0f, 60.0f, 12, 0);
    out.writeFile("Maps/tWorld/fueltank.q3d", WriteLitQ3dModel({tank}));
    Q3dObject wreck = Solid("fueltankwreck", "wreck.tga");
    AddQ3dCylinder(wreck, 45.0f, 25.0f, 15.0f, 12, 0);
    out.writeFile("Maps/tWorld/fueltankwreck.q3d", WriteLitQ3dModel({wreck}));
    out.writeFile("Maps/tWorld/fueltank.tga", WriteTga(TgaImage(8, 8, 0xFFB0A030u), 24));
    out.writeFile("Maps/tWorld/wreck.tga", WriteTga(TgaImage(8, 8, 0xFF202020u), 24));
    // This is the sound path named in the tank's destroyable line below; the two must agree.
    out.writeFile("Sound/TankBoom.wav", WriteWave(Noise(3.0f, 0.005f, 1.5f, 0.06f, 3.0f, 35), kSoundRate, 1));

    // Taken before push_back, this is the tank entry's index, which PlaceOnGround uses below.
    const int tankEntry = int(map.entries.size());
    map.entries.push_back({"fueltank.q3d", "FuelTank",
                           {"destroyable 150 Sound/TankBoom.wav 30 120 FuelTankWreck 0 4 0 "
                            "GameData/fx/exp/small-ex_01.par GameData/fx/GroundExp/GroundExp.par",
                            "", "", "", ""},
                           1, 0});
    // The wreck's entry is named FuelTankWreck, the name the destroyable line refers to; it is
    // added but not placed.
    map.entries.push_back({"fueltankwreck.q3d", "FuelTankWreck", {"", "", "", "", ""}, 1, 0});
    // The index comes after both tank entries, so it points at the StrikeZone entry pushed below.
    const int zoneEntry = int(map.entries.size());
    // The zone reuses the radio's marker model; its material names marker.tga, so that texture is
    // written beside it in Maps/tWorld.
    out.writeFile("Maps/tWorld/strikezone.q3d", Marker());
    out.writeFile("Maps/tWorld/marker.tga", WriteTga(TgaImage(8, 8, 0xFFE03020u), 24));
    map.entries.push_back({"strikezone.q3d", "StrikeZone", {"airstrike Valley 60", "nocollision", "", "", ""}, 1, 0});
    // Placement comes after every push; entries are only appended, so the recorded indices still
    // hold.
    PlaceOnGround(map, tankEntry, kTankX, kTankZ, groundHeight);
    PlaceOnGround(map, zoneEntry, kZoneX, kZoneZ, groundHeight);
}
