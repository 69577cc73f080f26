// The demo campaign: three linked campaigns on planning maps of their own, each with one objective
// mission (its map and mission are the campaign's own, DemoCampaignMaps.cpp); the roster's soldier
// files, random names, default loadout and terrain types.
#include "tools/demodata/DemoData.h"
#include "tools/demodata/writers/TgaWriter.h"
#include "tools/demodata/writers/WaveWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace democampaign {
namespace {

constexpr int MapSide = 256;

struct Point {
    int x, y;
};

struct DemoCampaign {
    const char* folder;
    const char* next;
    const char* title;
    Point origin, objective, exit;
    const char* briefing;
    const char* intelligence;
};

constexpr DemoCampaign campaigns[] = {
    {"Campaign1", "Campaign2", "The Farm", {30, 220}, {128, 120}, {220, 40},
     "Land at Alpha, cross the fields to the farm, take it and fly out from Bravo.",
     "A section of riflemen holds the farm; patrols walk the woods to the east. Riflemen watch Bravo."},
    {"Campaign2", "Campaign3", "The Crossing", {40, 40}, {150, 150}, {220, 220},
     "Land at Alpha, follow the road to the crossing, clear it and fly out from Bravo.",
     "Sentries watch the road; the woods beside it are quieter. Riflemen watch Bravo."},
    {"Campaign3", "None", "The Depot", {220, 200}, {90, 90}, {30, 30},
     "Land at Alpha, move on the depot by night, destroy it and fly out from Bravo.",
     "The depot is guarded day and night; rain keeps the patrols in. Riflemen watch Bravo."},
};

// Terrain types: 0 grass, 1 forest, 2 road.
std::uint8_t TerrainAt(int index, int x, int y)
{
    const int roadY = MapSide / 2 + int(30.0 * std::sin((x + index * 40) * 0.03));
    if (std::abs(y - roadY) <= 2)
        return 2;
    const int fx = 170 - index * 40, fy = 60 + index * 30;
    if ((x - fx) * (x - fx) + (y - fy) * (y - fy) < 40 * 40)
        return 1;
    return 0;
}

std::vector<std::uint8_t> Raster(int index, int kind, int overlay, const DemoCampaign& c)
{
    std::vector<std::uint8_t> bytes(std::size_t(MapSide) * MapSide);
    for (int y = 0; y < MapSide; ++y)
        for (int x = 0; x < MapSide; ++x) {
            const std::uint8_t type = TerrainAt(index, x, y);
            std::uint8_t value = 0;
            if (kind == 0) // speed: roads fast, woods slow
                value = type == 2 ? 255 : (type == 1 ? 60 : 160);
            else if (kind == 1)
                value = type;
            else { // enemy density: high near the objective, the second overlay higher
                const double d = std::hypot(x - c.objective.x, y - c.objective.y);
                const double near = std::max(0.0, 1.0 - d / 120.0);
                double density = 30.0 + near * (overlay == 1 ? 160.0 : 220.0);
                // The enemy watches the pick-up LZ: the landing there is hot more often than not,
                // so that an ordinary campaign meets a hot landing zone. The watch fades out over
                // 30 pixels round a core of 10, where the squad stands when it lands.
                const double fromExit = std::hypot(x - c.exit.x, y - c.exit.y);
                const double watch = std::clamp((30.0 - fromExit) / 20.0, 0.0, 1.0);
                density = std::max(density, 30.0 + watch * (overlay == 1 ? 120.0 : 150.0));
                value = std::uint8_t(std::min(255.0, density));
            }
            bytes[std::size_t(y) * MapSide + x] = value;
        }
    return bytes;
}

TgaImage MapPicture(int index, const DemoCampaign& c)
{
    TgaImage image(MapSide, MapSide);
    for (int y = 0; y < MapSide; ++y)
        for (int x = 0; x < MapSide; ++x) {
            const std::uint8_t type = TerrainAt(index, x, y);
            const std::uint32_t shade = std::uint32_t((x * 7 + y * 13) % 17);
            image.At(x, y) = type == 2 ? 0xFF9A8A6Au : (type == 1 ? 0xFF1E5A1Eu + (shade << 8) : 0xFF5E8C3Au + (shade << 8));
        }
    for (const Point& p : {c.origin, c.exit})
        image.Fill(p.x - 4, p.y - 4, 9, 9, 0xFFE0E0E0u);
    image.Fill(c.objective.x - 5, c.objective.y - 5, 11, 11, 0xFF8A2A1Au);
    return image;
}

TgaImage Icon(std::uint32_t colour, int mark)
{
    TgaImage image(32, 32, 0xFF202020u);
    image.Fill(2, 2, 28, 28, colour);
    image.Fill(8 + mark * 3, 8, 4, 16, 0xFFFFFFFFu);
    return image;
}

std::string SoldierFile(int n)
{
    static const char* ranks[] = {"Sergeant", "Corporal", "Private First Class", "Private"};
    static const char* first[] = {"Harlan", "Mara", "Jonas", "Ilse", "Tomas", "Vera", "Piet", "Anja", "Ruben", "Lena"};
    static const char* last[] = {"Voss", "Quill", "Brandt", "Okafor", "Lind", "Marek", "Sato", "Dunn", "Kovac", "Reyes"};
    static const char* primaries[] = {"M4", "M4", "M249", "Sniper Rifle"};
    // Biographies of their own, each '^' a line break; some run longer than the campaign
    // screen's squad panel has lines for.
    static const char* homes[] = {"the valley towns", "a fishing port in the north", "the capital's old quarter",
                                  "the hill farms above the river", "the mining country"};
    static const char* pasts[] = {
        "Joined the regiment at eighteen.",
        "Drove supply trucks for the reserve before the war.",
        "Served two tours as a signaller.^Volunteered for the squad after the second.",
        "Trained as a medic, then asked for the infantry.^Still carries more bandages than anyone.^Writes home "
        "every week and reads the answers aloud.",
        "Surveyed the mountain roads for the railway.^Knows a map by heart after one look."};
    char text[2048];
    std::string skills;
    for (int s = 0; s < 10; ++s) {
        char value[16];
        std::snprintf(value, sizeof value, "%.2f\n", 0.35 + 0.05 * ((n * 7 + s * 3) % 11));
        skills += value;
    }
    std::snprintf(text, sizeof text,
                  "// Demo soldier %02d: rank, name, bio, model, five items, ten skills, morale, health, voice.\n"
                  "%s\n%s %s\nBorn in %s.^%s\nus01\n"
                  "%s\nPistol\nFrag Grenade\nFirst Aid Kit\nBinoculars\n%s%d\n100\n%d\n",
                  n, ranks[n % 4], first[n % 10], last[(n / 3) % 10], homes[(n * 2) % 5], pasts[n % 5], primaries[n % 4],
                  skills.c_str(), 5 + n % 3,
                  1 + n % 2);
    return text;
}

constexpr int CueRate = 22050;

// Spoken words: a few spoken-sounding phrases from the first line on, with a pause after each.
std::vector<std::int16_t> Spoken(int firstLine, int phrases)
{
    std::vector<std::int16_t> samples;
    for (int phrase = 0; phrase < phrases; ++phrase) {
        const std::vector<std::int16_t> line = DemoVoiceLine(2, firstLine + phrase, phrase % 3);
        samples.insert(samples.end(), line.begin(), line.end());
        samples.insert(samples.end(), std::size_t(DemoVoiceRate * 3 / 20), 0);
    }
    return samples;
}

// An event's cue: two short notes, each faded in and out.
std::vector<std::int16_t> EventCue(double first, double second)
{
    std::vector<std::int16_t> samples;
    const int note = CueRate * 15 / 100;
    for (double pitch : {first, second})
        for (int i = 0; i < note; ++i) {
            const double progress = double(i) / note;
            const double envelope = std::min(1.0, progress * 20.0) * std::min(1.0, (1.0 - progress) * 8.0);
            const double wave = std::sin(2.0 * std::numbers::pi * pitch * i / CueRate);
            samples.push_back(std::int16_t(std::lround(9000.0 * envelope * wave)));
        }
    return samples;
}

} // namespace
} // namespace democampaign

std::vector<std::pair<std::string, std::string>> DemoCampaignNames()
{
    std::vector<std::pair<std::string, std::string>> names;
    for (const democampaign::DemoCampaign& c : democampaign::campaigns)
        names.emplace_back(c.folder, c.title);
    return names;
}

void GenerateDemoCampaign(const DemoDataWriter& out)
{
    using namespace democampaign;
    out.writeText("GameData/Items/defloadout.txt", "// A recruit's items by slot.\nKnife\nM4\nPistol\nFrag Grenade\nFirst Aid Kit\nBinoculars\n");
    std::string names;
    for (const char* name : {"Aldo Brenner", "Bea Castell", "Cyril Dane", "Dora Fenn", "Emil Grau", "Freya Holt",
                             "Gus Ibarra", "Hana Jost", "Ivo Kral", "Jana Lutz", "Kurt Moll", "Lia Nord"})
        names += std::string(name) + "\n";
    out.writeText("GameData/Campaign/RandomNames.txt", names);
    for (int n = 1; n <= 29; ++n) {
        char path[64];
        std::snprintf(path, sizeof path, "GameData/Campaign/Soldier%02d.txt", n);
        out.writeText(path, SoldierFile(n));
    }

    // Each type has a battle map of its own ("<name>_01.mpb", DemoCampaignMaps.cpp).
    out.writeText("Maps/BattleMaps/TerrainTypes.txt", "// Terrain type number, then its name.\n0\nGrass\n1\nForest\n2\nRoad\n");

    // The events' cues, shared by the campaigns.
    const struct {
        const char* name;
        double first, second;
    } cues[] = {{"Injury", 440.0, 330.0}, {"RainStops", 523.3, 659.3}, {"Resupply", 392.0, 523.3},
                {"Contact", 311.1, 311.1}, {"Objective", 392.0, 587.3}};
    for (const auto& cue : cues)
        out.writeFile(std::string("Sound/Events/") + cue.name + ".wav", WriteWave(EventCue(cue.first, cue.second), CueRate, 1));

    int index = 0;
    for (const DemoCampaign& c : campaigns) {
        const std::string folder = std::string("Maps/") + c.folder;
        const std::string map = folder + "/Map";
        out.writeFile(map + "/Map.tga", WriteTga(MapPicture(index, c), 24));
        out.writeFile(map + "/TerrainSpeed.raw", Raster(index, 0, 0, c));
        out.writeFile(map + "/TerrainType.raw", Raster(index, 1, 0, c));
        for (int overlay = 1; overlay <= 2; ++overlay) {
            TgaImage intelligence = MapPicture(index, c);
            intelligence.Fill(c.objective.x - 30, c.objective.y - 30, 60, 6, overlay == 1 ? 0xFFC03030u : 0xFFE06020u);
            intelligence.Fill(c.exit.x - 12, c.exit.y - 14, 24, 4, overlay == 1 ? 0xFFC03030u : 0xFFE06020u);
            out.writeFile(map + "/Intelligence" + std::to_string(overlay) + ".tga", WriteTga(intelligence, 24));
            out.writeFile(map + "/EnemyDensity" + std::to_string(overlay) + ".raw", Raster(index, 2, overlay, c));
        }
        // The objective's mark on the planning map; the random events' pictures, shown whole as
        // prompts, are the campaign screen's cards with their words (DemoCampaignMenus.cpp).
        out.writeFile(folder + "/Events/Objective.tga", WriteTga(Icon(0xFF8A2A1Au, 0), 24));

        // The move speeds put the planned route (about 230 pixels over fields) at a day and a half
        // of walking, so that it reaches the far LZ before the three days allotted run out even
        // with the nights slept through and the rain waited out.
        char text[4096];
        std::snprintf(text, sizeof text,
                      "// Demo campaign %d: version, next campaign, planning map, move speeds, rain and sun\n"
                      "// times, start and allotted time, medal scores, flare calls, briefing, intelligence,\n"
                      "// required waypoints, origin LZ, default waypoints, waypoint events.\n"
                      "1\n%s\n%s\n450\n1350\n120\n240\n600\n900\n480\n4320\n500\n1000\n2000\n1\n%s\n%s\n2\n0\n0\n"
                      "1 %d %d Alpha Landing zone Alpha\n"
                      "2 %d %d %s/Objective.mis %s/Events/Objective.tga None Sound/Events/Objective.wav %s\n"
                      "1 %d %d Bravo Landing zone Bravo\n",
                      index + 1, c.next, map.c_str(), c.briefing, c.intelligence, c.origin.x, c.origin.y,
                      c.objective.x, c.objective.y, folder.c_str(), folder.c_str(), c.title, c.exit.x, c.exit.y);
        out.writeText(folder + "/campaign.txt", text);
        out.writeText(folder + "/RandomEvents.txt",
                      "// Minutes between draws, the skip probability of each situation (day, night, stopped\n"
                      "// by day, stopped by night, road), then events: icon, sound, type, five weights.\n"
                      "60\n240\n0.4\n0.5\n0.8\n0.8\n0.6\n"
                      "GameData/Menus/Campaign/EventInjury.tga\nSound/Events/Injury.wav\n3\n2\n2\n1\n1\n1\n"
                      "GameData/Menus/Campaign/EventRainStops.tga\nSound/Events/RainStops.wav\n4\n1\n1\n1\n1\n1\n"
                      "GameData/Menus/Campaign/EventResupply.tga\nSound/Events/Resupply.wav\n5\n1\n0\n1\n0\n1\n"
                      "GameData/Menus/Campaign/EventContact.tga\nSound/Events/Contact.wav\n6\n3\n4\n1\n2\n0\n"
                      "GameData/Menus/Campaign/EventHardGoing.tga\nNone\n1\n1\n1\n0\n0\n0\n");
        out.writeFile(std::string("Sound/Briefings/") + c.folder + ".ogg", WriteWave(Spoken(index * 3, 6), DemoVoiceRate, 1));
        ++index;
    }
    // The voice over the picture that explains the campaign, when a new campaign begins.
    out.writeFile("Sound/Briefings/campaign-tutorial.ogg", WriteWave(Spoken(20, 9), DemoVoiceRate, 1));
}
