// The demo map's mission sound and text props: a note by the house, the lake's lapping, a bird
// now and then near the start, rustling bushes on the way to the house, reeds by the lake, and the fuel tank's
// trigger that the mission's third objective waits for.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/demodata/DemoData.h"
#include "tools/demodata/writers/MapWriter.h"
#include "tools/demodata/writers/Q3dWriter.h"
#include "tools/demodata/writers/TgaWriter.h"
#include "tools/demodata/writers/WaveWriter.h"

namespace demomissionprops {
namespace {

constexpr int kRate = 22050;

// Low-passed noise under an envelope; the same seed gives the same sound.
std::vector<std::int16_t> Rustle(float seconds, float smoothing, float loudness, float wobble, std::uint32_t seed)
{
    std::vector<std::int16_t> samples(std::size_t(seconds * float(kRate)), 0);
    float low = 0.0f;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float noise = float(seed >> 9) / float(1u << 23) * 2.0f - 1.0f;
        low += (noise - low) * smoothing;
        const float t = float(i) / float(kRate);
        // Ends fade so that a loop joins without a click.
        const float edge = std::min({1.0f, t / 0.05f, (seconds - t) / 0.05f});
        const float swell = 1.0f - wobble * 0.5f * (1.0f + std::sin(t * 6.2831853f * 1.5f));
        samples[i] = std::int16_t(std::clamp(low * loudness * edge * swell, -1.0f, 1.0f) * 30000.0f);
    }
    return samples;
}

// Three rising chirps.
std::vector<std::int16_t> Chirps()
{
    std::vector<std::int16_t> samples(std::size_t(kRate * 9 / 10), 0);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float t = float(i) / float(kRate);
        const float local = std::fmod(t, 0.3f);
        if (local > 0.18f)
            continue;
        const float frequency = 2600.0f + 9000.0f * local;
        const float envelope = std::sin(3.14159265f * local / 0.18f);
        samples[i] = std::int16_t(std::sin(6.2831853f * frequency * local) * envelope * 12000.0f);
    }
    return samples;
}

// An invisible marker standing where the prop sounds or speaks; bodies pass through it.
MapFilePlacement Marker(int column, int row, std::int32_t library)
{
    const std::array<float, 3> at = DemoMapCorner(column, row);
    MapFilePlacement placement;
    placement.position[0] = at[0];
    placement.position[1] = at[1];
    placement.position[2] = at[2];
    placement.library = library;
    return placement;
}

} // namespace
} // namespace demomissionprops

void AddDemoMissionProps(const DemoDataWriter& out, MapFile& map)
{
    using namespace demomissionprops;
    out.writeText("Maps/Demo/HouseNote.txt",
                  "A note pinned to the door: the guard post in the east keeps the map of the valley. "
                  "The fuel tank in the west feeds their trucks - without it they stay here.");
    out.writeFile("Sound/Ambient/lake.wav", WriteWave(Rustle(3.0f, 0.02f, 2.5f, 0.6f, 71), kRate, 1));
    out.writeFile("Sound/Ambient/bird.wav", WriteWave(Chirps(), kRate, 1));
    out.writeFile("Sound/Ambient/bush.wav", WriteWave(Rustle(1.0f, 0.3f, 1.2f, 0.3f, 72), kRate, 1));

    Q3dObject bush;
    bush.name = "bush";
    Q3dMaterial leaves;
    leaves.name = "leaves";
    leaves.texture0 = "bush.tga";
    bush.materials.push_back(leaves);
    AddQ3dCylinder(bush, 5.0f, 0.0f, 7.0f, 8, 0);
    out.writeFile("Maps/tWorld/bush.q3d", WriteLitQ3dModel({bush}));
    out.writeFile("Maps/tWorld/bush.tga", WriteTga(TgaImage(8, 8, 0xFF2F5A22u), 24));

    const auto entry = [&map](MapFileEntry added) {
        map.entries.push_back(std::move(added));
        return std::int32_t(map.entries.size() - 1);
    };
    const std::int32_t note = entry({"lamp.q3d", "HouseNote", {"textprox Maps/Demo/HouseNote.txt 25", "invisible", "nocollision", "", ""}, 1, 0});
    const std::int32_t lake = entry({"lamp.q3d", "LakeSound", {"soundloop Sound/Ambient/lake.wav 30 180", "invisible", "nocollision", "", ""}, 1, 0});
    const std::int32_t bird = entry({"lamp.q3d", "BirdSound", {"soundrand Sound/Ambient/bird.wav 20 250 6 15 1 1 18000 26000", "invisible", "nocollision", "", ""}, 1, 0});
    const std::int32_t bushes = entry({"bush.q3d", "Bush", {"swaysoundprox Sound/Ambient/bush.wav 6", "nocollision", "", "", ""}, 0, 0});
    const std::int32_t reeds = entry({"bush.q3d", "Reeds", {"soundprox Sound/Ambient/bush.wav 5", "nocollision", "", "", ""}, 0, 0});

    map.placements.push_back(Marker(52, 33, note));
    map.placements.push_back(Marker(24, 40, lake));
    map.placements.push_back(Marker(30, 28, bird));
    for (const auto& [column, row] : {std::pair{36, 31}, {38, 29}, {40, 32}, {42, 30}})
        map.placements.push_back(Marker(column, row, bushes));
    map.placements.push_back(Marker(24, 27, reeds));

    // The fuel tank fires trigger 4 when it is destroyed: the mission's third objective.
    const auto tank = std::find_if(map.entries.begin(), map.entries.end(),
                                   [](const MapFileEntry& e) { return e.objectName == "FuelTank"; });
    if (tank == map.entries.end())
        throw std::runtime_error("the demo map has no FuelTank entry for its destruction trigger");
    const auto slot = std::find(tank->propTexts.begin(), tank->propTexts.end(), std::string());
    if (slot == tank->propTexts.end())
        throw std::runtime_error("the FuelTank entry has no free prop slot for its destruction trigger");
    *slot = "trigger 4 1";
}
