// The demo campaign's own fields: an objective mission for each of the three campaigns, a battle
// map for each terrain the planning maps use, and a hot and a clear landing zone. Each is a small
// map of its own on the valley's ground, with a handful of enemies at most, played in a few
// minutes; the briefings speak to the player about his own squad, whoever the roster sends.
#include "tools/demodata/DemoData.h"

#include "tools/demodata/writers/AIDataWriter.h"
#include "tools/demodata/writers/MapWriter.h"
#include "tools/demodata/writers/MissionWriter.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace democampaignmaps {
namespace {

struct Piece {
    const char* name;
    const char* model;
    std::vector<std::string> props;
    float x, z;
    float scale = 1.0f;
    float lift = 0.0f; // above the ground, where the model's centre is not its foot
};

struct Field {
    std::string base;  // the map's path without ".mpb"
    std::string title;
    float startX, startZ;
    std::vector<Piece> pieces;
    // Enemies: a rifleman at each point, crouching where asked, facing the squad's start.
    struct Enemy {
        float x, z;
        bool crouching;
    };
    std::vector<Enemy> enemies;
    // Further start points of a battle: the squad starts at the map's start or at one of these,
    // drawn as the battle loads.
    struct Start {
        float x, z;
    };
    std::vector<Start> starts;
};

std::vector<std::uint8_t> ReadBack(const DemoDataWriter& out, const std::string& path)
{
    std::ifstream file(out.root() / path, std::ios::binary);
    if (!file)
        throw std::runtime_error("the campaign's maps need " + path + " written first");
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A turn about the vertical so that the one standing at (x, z) looks towards (tx, tz).
void Face(MapFilePlacement& placement, float x, float z, float tx, float tz)
{
    const float yaw = std::atan2(tx - x, tz - z);
    placement.rotation[0] = placement.rotation[2] = 0.0f;
    placement.rotation[1] = std::sin(yaw * 0.5f);
    placement.rotation[3] = std::cos(yaw * 0.5f);
}

// The rain's cover grid over the valley's ground: one entry per 4 units, the height rain stops at;
// houses cover the ground under their roofs.
std::vector<std::uint8_t> RainCover(const std::vector<Piece>& pieces)
{
    constexpr int kEntries = 640 / 4;
    std::vector<std::uint8_t> grid;
    const auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            grid.push_back(std::uint8_t(v >> (8 * i)));
    };
    put32(kEntries);
    put32(kEntries);
    for (int i = 0; i < kEntries; ++i)
        for (int k = 0; k < kEntries; ++k) {
            const float x = float(i) * 4.0f - 320.0f, z = float(k) * 4.0f - 320.0f;
            std::uint16_t value = std::uint16_t(std::max(DemoGroundHeight(x, z), 0.0f));
            for (const Piece& piece : pieces)
                if (std::string(piece.model) == "house.q3d" && std::fabs(x - piece.x) <= 6.0f * piece.scale &&
                    std::fabs(z - piece.z) <= 5.0f * piece.scale)
                    value = std::uint16_t(0x4000 | (value + int(8.0f * piece.scale)));
            grid.push_back(std::uint8_t(value));
            grid.push_back(std::uint8_t(value >> 8));
        }
    return grid;
}

// "<base>.mpb" and its companions: the valley's light, overhead picture, AI paths and cover, the
// rain of the demo valley and a rain cover of the field's own houses.
void WriteField(const DemoDataWriter& out, const Field& field)
{
    MapFile map = DemoValleyGround();
    map.title = field.title;
    map.groups = {"Field"};
    map.start[0] = field.startX;
    map.start[1] = DemoGroundHeight(field.startX, field.startZ);
    map.start[2] = field.startZ;
    // The squad sets out facing the middle of the field's pieces, or north on an empty field.
    float cx = field.startX, cz = field.startZ + 100.0f;
    if (!field.enemies.empty() || !field.pieces.empty()) {
        cx = cz = 0.0f;
        for (const Piece& piece : field.pieces)
            cx += piece.x, cz += piece.z;
        for (const Field::Enemy& enemy : field.enemies)
            cx += enemy.x, cz += enemy.z;
        const float n = float(field.pieces.size() + field.enemies.size());
        cx /= n, cz /= n;
    }
    map.startRotation[1] = std::atan2(cx - field.startX, cz - field.startZ);

    // Every start point of a battle carries a marker, the map's own start too, each facing the
    // middle of the field.
    if (!field.starts.empty()) {
        map.entries.push_back({"lamp.q3d", "PlayerStart", {"playerstart", "nocollision", "", "", ""}, 0, 0});
        const int marker = int(map.entries.size() - 1);
        std::vector<Field::Start> starts = {{field.startX, field.startZ}};
        starts.insert(starts.end(), field.starts.begin(), field.starts.end());
        for (const Field::Start& start : starts) {
            PlaceOnGround(map, marker, start.x, start.z, DemoGroundHeight);
            Face(map.placements.back(), start.x, start.z, cx, cz);
        }
    }

    // The wreck a destroyed tank leaves.
    map.entries.push_back({"fueltankwreck.q3d", "TankWreck", {"", "", "", "", ""}, 0, 0});
    for (const Piece& piece : field.pieces) {
        MapFileEntry entry{piece.model, piece.name, {}, 0, 0};
        for (std::size_t i = 0; i < piece.props.size() && i < entry.propTexts.size(); ++i)
            entry.propTexts[i] = piece.props[i];
        map.entries.push_back(entry);
        PlaceOnGround(map, int(map.entries.size() - 1), piece.x, piece.z, DemoGroundHeight);
        map.placements.back().scale = piece.scale;
        map.placements.back().position[1] += piece.lift;
    }
    if (!field.enemies.empty()) {
        map.entries.push_back({"lamp.q3d", "Rifleman", {"enemy M4", "stationary", "", "", ""}, 1, 0});
        const int standing = int(map.entries.size() - 1);
        map.entries.push_back({"lamp.q3d", "CrouchingRifleman", {"enemy M4", "stationary", "POSTURE 1", "", ""}, 1, 0});
        const int crouching = int(map.entries.size() - 1);
        for (const Field::Enemy& enemy : field.enemies) {
            PlaceOnGround(map, enemy.crouching ? crouching : standing, enemy.x, enemy.z, DemoGroundHeight);
            map.placements.back().position[1] += DemoStandHeight;
            Face(map.placements.back(), enemy.x, enemy.z, field.startX, field.startZ);
        }
    }
    AddDemoGrass(map);
    out.writeFile(field.base + ".mpb", WriteMapFile(map));
    for (const char* extension : {".lmp", ".tga", ".wps", ".cvr"})
        out.writeFile(field.base + extension, ReadBack(out, std::string("Maps/Demo/area") + extension));
    out.writeFile(field.base + ".wfx", ReadBack(out, "Maps/Demo/rain.wfx"));
    out.writeFile(field.base + ".sgd", RainCover(field.pieces));
}

// A campaign battle's area file beside its mission (for a battle map the map itself): minimum x,
// minimum z, maximum x and maximum z of its play rectangle, one a line.
void WriteAreaFile(const DemoDataWriter& out, const std::string& base, const float (&area)[4])
{
    std::ostringstream text;
    text << "// The play rectangle: minimum x, minimum z, maximum x, maximum z\n";
    for (float value : area)
        text << value << "\n";
    out.writeText(base + ".txt", text.str());
}

// The valley's rim rises as a cliff from 300 units out from its middle.
constexpr float kInsideRim = 300.0f;

// A battle map is left over the edges of its play rectangle: the ground round its starts, pieces
// and enemies with room to move about them, but 40 units inside the rim, so that a squad can stand
// beyond every edge.
void WriteBattleArea(const DemoDataWriter& out, const Field& field)
{
    constexpr float kRoom = 70.0f, kLimit = kInsideRim - 40.0f;
    float area[4] = {field.startX, field.startZ, field.startX, field.startZ};
    const auto take = [&](float x, float z) {
        area[0] = std::min(area[0], x), area[1] = std::min(area[1], z);
        area[2] = std::max(area[2], x), area[3] = std::max(area[3], z);
    };
    for (const Field::Start& start : field.starts)
        take(start.x, start.z);
    for (const Piece& piece : field.pieces)
        take(piece.x, piece.z);
    for (const Field::Enemy& enemy : field.enemies)
        take(enemy.x, enemy.z);
    for (int i = 0; i < 4; ++i)
        area[i] = std::clamp(area[i] + (i < 2 ? -kRoom : kRoom), -kLimit, kLimit);
    WriteAreaFile(out, field.base, area);
}

MissionObjectiveContents Objective(const char* text, const char* done, int trigger, int after = -1)
{
    MissionObjectiveContents objective;
    objective.text = text;
    objective.completionText = done;
    objective.targets[0] = trigger;
    objective.prerequisites[0] = after;
    return objective;
}

// The campaign missions' AI statistics: the demo mission's, but the riflemen make a squad out
// farther at dusk, in rain and by night. A campaign squad is four strong, and a formation shares
// its visibility among its members, so with the demo mission's values for its pair a rifleman
// would make the four out only some 25 units off by night and never fire first; with these a
// squad standing in the open is seen at about 55 units by night and 65 at dusk or in rain (80 by
// day), crouching at about 45 and 50, and a night mission is still a fight.
constexpr const char* kCampaignStatistics = "GameData/AI/CampaignAIStats.txt";

void WriteCampaignStatistics(const DemoDataWriter& out)
{
    const std::vector<std::uint8_t> demo = ReadBack(out, "GameData/AI/AIStats.txt");
    std::istringstream in(std::string(demo.begin(), demo.end()));
    std::vector<AIStatsLine> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '/')
            continue;
        const std::size_t first = line.find(','), second = line.find(',', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            throw std::runtime_error("unreadable AI statistics line: " + line);
        AIStatsLine entry{line.substr(0, first), std::stof(line.substr(first + 1, second - first - 1)),
                          line.substr(second + 1)};
        if (entry.name == "maxrecogdistdawnduskovercast")
            entry.value = 280.0f;
        else if (entry.name == "maxrecogdistnight")
            entry.value = 260.0f;
        lines.push_back(entry);
    }
    const std::string text = WriteAIStatsText(
        {"AI statistics of the campaign missions: name, value, explanation", "Skill values run from 0 to 1."}, lines);
    out.writeText(kCampaignStatistics, text);
    // A battle map has no mission file to name them: the campaign reads them from its folder.
    out.writeText("Maps/BattleMaps/AIStats.txt", text);
}

// A campaign mission on the field: the squad is the roster's, so the file's four places only hold
// the soldier model and a rifle for a member the roster leaves without one.
void WriteMission(const DemoDataWriter& out, const std::string& path, const Field& field, const std::string& title,
                  const std::string& overall, const std::string& briefing, const std::string& won,
                  const std::string& lost, const std::vector<MissionObjectiveContents>& objectives)
{
    MissionFileContents mission;
    mission.title = title;
    mission.mapPath = field.base + ".mpb";
    mission.overallObjective = overall;
    mission.aiStatsFile = kCampaignStatistics;
    mission.briefingTexts[0] = briefing;
    mission.briefingTexts[1] = won;
    // A win that cost men is told apart from a clean one.
    mission.briefingTexts[2] = won + " Not every man made it: the squad has lost men today.";
    mission.briefingTexts[3] = lost;
    const char* places[4] = {"Squad leader", "Second", "Third", "Fourth"};
    for (int i = 0; i < 4; ++i) {
        mission.soldierNames[i] = places[i];
        mission.soldierModels[i] = "us01";
        mission.soldierItems[i][0] = "M4";
        mission.soldierValues[i] = i % 2 + 1;
    }
    mission.objectives = objectives;
    out.writeFile(path, WriteMissionFile(mission));
}

constexpr const char* kExitZone = "EXITZONE";

// The pick-up point: a tall beacon the squad can see, and the exit zone round it, reaching 40 units
// from it: wide enough to hold a squad of four standing in formation round its leader.
void AddPickUp(std::vector<Piece>& pieces, float x, float z)
{
    pieces.push_back({"Beacon", "lantern.q3d", {"light 40 1 0.3 0.2", "glow Maps/tWorld/glow.tga 0 5 0", "nocollision"}, x, z, 1.5f});
    pieces.push_back({"PickUpZone", "lamp.q3d", {kExitZone, "invisible", "nocollision"}, x, z, 8.0f});
}

void TheFarm(const DemoDataWriter& out)
{
    Field field{"Maps/Campaign1/Farm", "The Farm", 20.0f, 230.0f, {}, {}, {}};
    field.pieces = {{"Farmhouse", "house.q3d", {"takeshadow", "colmesh house.q3d", "trigger 1 0 30",
                                                "triggertext The farmhouse is yours. Make for the pick-up beacon."}, 150.0f, 200.0f},
                    {"Barn", "house.q3d", {"takeshadow", "colmesh house.q3d"}, 185.0f, 165.0f, 0.7f},
                    {"Tree", "tree.q3d", {"sway Y 1.5 -2 2", "takeshadow"}, 95.0f, 215.0f},
                    {"Tree", "tree.q3d", {"sway Y 1.5 -2 2", "takeshadow"}, 110.0f, 170.0f}};
    AddPickUp(field.pieces, 215.0f, 240.0f);
    field.enemies = {{135.0f, 180.0f, true}, {165.0f, 222.0f, false}, {175.0f, 150.0f, true}};
    WriteField(out, field);
    WriteMission(out, "Maps/Campaign1/Objective.mis", field, "The Farm",
                 "Take the farmhouse east of the landing point, then bring your squad to the pick-up beacon beyond it.",
                 "THE FARM\n"
                 "\n"
                 "Situation: three riflemen hold the farm east of where your squad comes in: two by the "
                 "farmhouse, one at the barn to the south-east.\n"
                 "\n"
                 "Mission: your squad takes the farmhouse, then walks on to the pick-up beacon north-east of "
                 "it. Every man you bring out counts.\n"
                 "\n"
                 "Objectives:\n"
                 "1. Take the farmhouse.\n"
                 "Then get every surviving member of your squad to the pick-up beacon.\n"
                 "\n"
                 "Advice: the trees west of the farm hide your approach. Crouch, let your men fire at will "
                 "and take the riflemen one at a time.",
                 "The farm is taken and your squad is on its way out.",
                 "Your squad did not take the farm.",
                 {Objective("Take the farmhouse", "Farmhouse taken", 1)});
}

void TheCrossing(const DemoDataWriter& out)
{
    // The road runs north and south along x 120 to 130.
    Field field{"Maps/Campaign2/Crossing", "The Crossing", 125.0f, -230.0f, {}, {}, {}};
    field.pieces = {{"Checkpoint", "house.q3d", {"takeshadow", "colmesh house.q3d", "trigger 1 0 30",
                                                 "triggertext The crossing is reached. Raise the signal at the post."}, 150.0f, -90.0f, 0.5f},
                    {"SignalPost", "lamp.q3d", {"trigger 2 3 Raise the signal", "alwayscollide",
                                                "triggertext Signal raised. Head north along the road to the pick-up."}, 112.0f, -80.0f},
                    {"Bush", "bush.q3d", {"nocollision"}, 100.0f, -150.0f},
                    {"Bush", "bush.q3d", {"nocollision"}, 150.0f, -140.0f}};
    AddPickUp(field.pieces, 125.0f, 20.0f);
    field.enemies = {{140.0f, -70.0f, true}, {105.0f, -95.0f, true}};
    WriteField(out, field);
    WriteMission(out, "Maps/Campaign2/Objective.mis", field, "The Crossing",
                 "Clear the road crossing north of you, raise the signal at its post and meet the pick-up up the road.",
                 "THE CROSSING\n"
                 "\n"
                 "Situation: two sentries dig in at the road crossing north of where your squad comes in, one "
                 "on each side of the road, by the checkpoint hut.\n"
                 "\n"
                 "Mission: your squad clears the crossing and raises the signal at the post on its west side, "
                 "so that the column behind you knows the road is open. Then follow the road north to the "
                 "pick-up beacon.\n"
                 "\n"
                 "Objectives:\n"
                 "1. Reach the crossing.\n"
                 "2. Raise the signal at the post (walk up to it and use it).\n"
                 "Then get every surviving member of your squad to the pick-up beacon.\n"
                 "\n"
                 "Advice: the bushes beside the road give cover on the way up; the sentries lie low, so "
                 "close in from both sides.",
                 "The crossing is open and your squad has moved on.",
                 "Your squad did not clear the crossing.",
                 {Objective("Reach the crossing", "Crossing reached", 1),
                  Objective("Raise the signal at the post", "Signal raised", 2, 1)});
}

void TheDepot(const DemoDataWriter& out)
{
    Field field{"Maps/Campaign3/Depot", "The Depot", -250.0f, 20.0f, {}, {}, {}};
    field.pieces = {{"DepotTank", "fueltank.q3d", {"destroyable 80 Sound/TankBoom.wav 20 60 TankWreck 0 4 0 GameData/fx/exp/small-ex_01.par",
                                                   "trigger 1 1", "triggertext The depot burns. Get to the pick-up."}, -225.0f, 160.0f},
                    {"Store", "house.q3d", {"takeshadow", "colmesh house.q3d"}, -190.0f, 185.0f, 0.6f},
                    {"Lamp", "lantern.q3d", {"light 60 1 0.8 0.5", "glow Maps/tWorld/glow.tga 0 5 0", "alwayscollide"}, -205.0f, 150.0f},
                    // The depot's guard tank, parked behind the store with a crewman at its controls.
                    {"EnemyTank", "demotank.q3d",
                     {"enemytank GameData/Vehicles/tank.txt GameData/Models/enemy GameData/AI/infantry.sns M4"},
                     -175.0f, 215.0f, 1.0f, 3.0f}};
    AddPickUp(field.pieces, -130.0f, 110.0f);
    field.enemies = {{-200.0f, 160.0f, false}, {-240.0f, 135.0f, true}};
    WriteField(out, field);
    WriteMission(out, "Maps/Campaign3/Objective.mis", field, "The Depot",
                 "Destroy the fuel tank of the depot north of you, then bring your squad to the pick-up beacon to the east.",
                 "THE DEPOT\n"
                 "\n"
                 "Situation: the enemy's fuel for the whole valley stands in one tank at the depot north of "
                 "where your squad comes in. Two guards watch it from beside the store, a tank stands guard "
                 "behind the store, and a lamp lights the yard.\n"
                 "\n"
                 "Mission: your squad destroys the fuel tank - rifle fire or a grenade will do - and leaves "
                 "by the pick-up beacon east of the depot.\n"
                 "\n"
                 "Objectives:\n"
                 "1. Destroy the fuel tank.\n"
                 "Then get every surviving member of your squad to the pick-up beacon.\n"
                 "\n"
                 "Advice: keep well away from the fuel tank when it goes, and out of the guard tank's sight. "
                 "Deal with the guards first; the lamp shows them to you before they "
                 "see you in the dark.",
                 "The depot is burning and your squad is out.",
                 "The depot still stands.",
                 {Objective("Destroy the fuel tank", "Fuel tank destroyed", 1)});
}

// The landing zones: a clear one in open fields, and a hot one where riflemen watch the beacon.
void LandingZones(const DemoDataWriter& out)
{
    Field clear{"Maps/coptermaps/LZclear_01", "Landing Zone", 60.0f, 110.0f, {}, {}, {}};
    AddPickUp(clear.pieces, 140.0f, 175.0f);
    WriteField(out, clear);
    // A landing zone is left by helicopter: its rectangle is the whole ground inside the rim.
    const float wholeGround[4] = {-kInsideRim, -kInsideRim, kInsideRim, kInsideRim};
    WriteAreaFile(out, clear.base, wholeGround);
    WriteMission(out, "Maps/coptermaps/LZclear_01.mis", clear, "Landing Zone",
                 "Bring your squad to the helicopter's beacon.",
                 "LANDING ZONE\n"
                 "\n"
                 "The landing zone is quiet. Bring every member of your squad to the beacon north-east of "
                 "you; the helicopter takes you on from there.",
                 "Your squad is aboard.", "Your squad did not make the helicopter.", {});

    Field hot{"Maps/coptermaps/LZhot_01", "Hot Landing Zone", -20.0f, -260.0f, {}, {}, {}};
    hot.pieces = {{"Bush", "bush.q3d", {"nocollision"}, 10.0f, -240.0f}, {"Bush", "bush.q3d", {"nocollision"}, 40.0f, -265.0f}};
    AddPickUp(hot.pieces, 90.0f, -250.0f);
    hot.enemies = {{95.0f, -215.0f, true}, {120.0f, -265.0f, false}};
    WriteField(out, hot);
    WriteAreaFile(out, hot.base, wholeGround);
    WriteMission(out, "Maps/coptermaps/LZhot_01.mis", hot, "Hot Landing Zone",
                 "Drive the riflemen off the landing zone and bring your squad to the helicopter's beacon.",
                 "HOT LANDING ZONE\n"
                 "\n"
                 "Two riflemen watch the landing zone east of you: one crouches north of the beacon, one "
                 "stands beyond it. The helicopter will not wait long.\n"
                 "\n"
                 "Deal with them from the bushes, then bring every member of your squad to the beacon.",
                 "Your squad is aboard.", "Your squad did not make the helicopter.", {});
}

// A battle map for each terrain type of the planning maps: the enemy met on the way, fought until
// none of it stands.
void BattleMaps(const DemoDataWriter& out)
{
    Field grass{"Maps/BattleMaps/Grass_01", "Meadow Skirmish", -120.0f, 220.0f, {}, {}, {}};
    grass.pieces = {{"Bush", "bush.q3d", {"nocollision"}, -60.0f, 230.0f}, {"Bush", "bush.q3d", {"nocollision"}, -40.0f, 200.0f},
                    {"Tree", "tree.q3d", {"sway Y 1.5 -2 2", "takeshadow"}, -10.0f, 215.0f}};
    grass.enemies = {{10.0f, 240.0f, true}, {20.0f, 195.0f, false}};
    grass.starts = {{-150.0f, 170.0f}, {-95.0f, 160.0f}};
    WriteField(out, grass);
    WriteBattleArea(out, grass);

    Field forest{"Maps/BattleMaps/Forest_01", "Forest Skirmish", 180.0f, -40.0f, {}, {}, {}};
    for (int i = 0; i < 12; ++i) {
        const float x = 150.0f + float(i % 4) * 28.0f + float(i % 3) * 6.0f, z = 10.0f + float(i / 4) * 30.0f;
        forest.pieces.push_back({"Tree", "tree.q3d", {"sway Y 1.5 -2 2", "takeshadow"}, x, z});
    }
    forest.enemies = {{165.0f, 90.0f, true}, {215.0f, 100.0f, false}, {240.0f, 70.0f, true}};
    forest.starts = {{130.0f, -30.0f}, {150.0f, -65.0f}};
    WriteField(out, forest);
    WriteBattleArea(out, forest);

    Field road{"Maps/BattleMaps/Road_01", "Roadside Skirmish", 125.0f, 180.0f, {}, {}, {}};
    road.pieces = {{"Hut", "house.q3d", {"takeshadow", "colmesh house.q3d"}, 150.0f, 60.0f, 0.5f},
                   {"Bush", "bush.q3d", {"nocollision"}, 100.0f, 120.0f}};
    road.enemies = {{135.0f, 50.0f, true}, {110.0f, 40.0f, false}};
    road.starts = {{95.0f, 200.0f}, {160.0f, 190.0f}};
    WriteField(out, road);
    WriteBattleArea(out, road);
}

} // namespace
} // namespace democampaignmaps

void GenerateDemoCampaignMaps(const DemoDataWriter& out)
{
    using namespace democampaignmaps;
    WriteCampaignStatistics(out);
    TheFarm(out);
    TheCrossing(out);
    TheDepot(out);
    LandingZones(out);
    BattleMaps(out);
}
