// The tutorials: four small missions on the demo valley's ground by day, without enemies, each
// with its own map of posts, targets and an exit zone, and objectives that are met by doing what
// the tutorial teaches: walking and looking, shooting and throwing, ordering the squad, driving
// and blowing up. The maps share the valley's light, overhead picture and AI paths.
#include "tools/demodata/DemoData.h"

#include "tools/demodata/writers/MapWriter.h"
#include "tools/demodata/writers/MissionWriter.h"

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace demotutorials {
namespace {

// A post: the lamp model without its light, standing where an objective waits.
struct Station {
    const char* name;
    const char* model;
    std::vector<std::string> props;
    float x, z;
    float scale = 1.0f;
};

// Returns the whole file under the writer's root as raw bytes, so a tutorial can reuse a file the
// valley has already written; if the file cannot be opened it throws instead of copying an empty
// one.
std::vector<std::uint8_t> ReadBack(const DemoDataWriter& out, const std::string& path)
{
    std::ifstream file(out.root() / path, std::ios::binary);
    if (!file)
        throw std::runtime_error("the tutorials need " + path + " written first");
    // The two stream iterators read every byte up to end of file, and binary mode keeps the bytes
    // unchanged.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The map "Maps/Tutorials/<name>.mpb" with the stations, and the valley's companions under its
// name: the light file, the overhead picture, the waypoints and the cover points.
void WriteTutorialMap(const DemoDataWriter& out, const std::string& name, const std::string& title,
                      const std::vector<Station>& stations)
{
    // Starts from the valley's own ground map, so each tutorial has the same terrain; only the
    // title, groups and the entries added below differ.
    MapFile map = DemoValleyGround();
    map.title = title;
    map.groups = {"Tutorial"};
    // The wreck a destroyed target leaves.
    map.entries.push_back({"fueltankwreck.q3d", "TargetWreck", {"", "", "", "", ""}, 0, 0});
    for (const Station& station : stations) {
        // The entry starts with empty prop texts, and the station's props fill its slots in order.
        MapFileEntry entry{station.model, station.name, {}, 0, 0};
        // The copy stops at whichever list is shorter, so any station props beyond the entry's
        // slots are dropped without an error.
        for (std::size_t i = 0; i < station.props.size() && i < entry.propTexts.size(); ++i)
            entry.propTexts[i] = station.props[i];
        map.entries.push_back(entry);
        // The index is that of the entry just pushed, and the station's height comes from
        // DemoGroundHeight at its x and z.
        PlaceOnGround(map, int(map.entries.size() - 1), station.x, station.z, DemoGroundHeight);
        // The scale goes on the last placement, which is taken to be the one PlaceOnGround just
        // added; the exit zones use 6, and the weapon targets use 0.5.
        map.placements.back().scale = station.scale;
    }
    const std::string base = "Maps/Tutorials/" + name;
    // The grass is added after the stations, so the station entries keep the indices the
    // placements above were given.
    AddDemoGrass(map);
    out.writeFile(base + ".mpb", WriteMapFile(map));
    // The light file, overhead picture, waypoints and cover points are copied byte for byte from
    // Maps/Demo/area, so the valley's files must be written before any tutorial runs, or ReadBack
    // throws.
    for (const char* extension : {".lmp", ".tga", ".wps", ".cvr"})
        out.writeFile(base + extension, ReadBack(out, std::string("Maps/Demo/area") + extension));
}

// Slot 0 of targets holds the number given in a station's "trigger N" prop; slot 0 of
// prerequisites holds -1 by default, and the tutorials pass 1 so that their second objective waits
// on the first.
MissionObjectiveContents Objective(const char* text, const char* done, int trigger, int after = -1)
{
    MissionObjectiveContents objective;
    objective.text = text;
    objective.completionText = done;
    objective.targets[0] = trigger;
    objective.prerequisites[0] = after;
    return objective;
}

struct Soldier {
    const char* name;
    std::vector<const char*> items;
};

void WriteTutorialMission(const DemoDataWriter& out, const std::string& name, const std::string& title,
                          const std::string& overall, const std::string& briefing,
                          const std::vector<Soldier>& squad, const std::vector<MissionObjectiveContents>& objectives)
{
    MissionFileContents mission;
    mission.title = title;
    mission.mapPath = "Maps/Tutorials/" + name + ".mpb";
    mission.overallObjective = overall;
    // Every tutorial gets the same texts in slots 1 and 3; slot 2 keeps its default.
    mission.briefingTexts[0] = briefing;
    mission.briefingTexts[1] = "Well done: that is the lesson learnt.";
    mission.briefingTexts[3] = "Not this time. Try the lesson again.";
    // At most four soldiers and five items each are taken, and any more are ignored.
    for (std::size_t i = 0; i < squad.size() && i < 4; ++i) {
        mission.soldierNames[i] = squad[i].name;
        mission.soldierModels[i] = "us01";
        // The values alternate by slot, 1, 2, 1, 2: for example, tut03's three soldiers get 1, 2
        // and 1.
        mission.soldierValues[i] = int(i % 2) + 1;
        for (std::size_t k = 0; k < squad[i].items.size() && k < 5; ++k)
            mission.soldierItems[i][k] = squad[i].items[k];
    }
    mission.objectives = objectives;
    // The mission is written beside its map, and mapPath points to that same .mpb.
    out.writeFile("Maps/Tutorials/" + name + ".mis", WriteMissionFile(mission));
}

// This prop marks a station as an exit zone; each one here is also invisible, has no collision and
// is scaled to 6.
constexpr const char* kExitZone = "EXITZONE";

void MovingAndLooking(const DemoDataWriter& out)
{
    // The two posts carry triggers 1 and 2 for the two objectives; the exit zone at (-50, 50) lies
    // north-west of the start, as the briefing says, and no objective is tied to it.
    WriteTutorialMap(out, "tut01", "Training: Moving and Looking",
                     {{"AheadPost", "lamp.q3d", {"trigger 1 0 20", "triggertext Post reached. Now look round with the mouse for the post on the eastern hill."}, 0.0f, 60.0f},
                      {"HillPost", "lamp.q3d", {"trigger 2 0 20", "triggertext Hill post reached. Follow the compass arrow to the exit zone."}, 90.0f, -30.0f},
                      {"ExitZone", "lamp.q3d", {kExitZone, "invisible", "nocollision"}, -50.0f, 50.0f, 6.0f}});
    // One soldier with a rifle and binoculars; objective 2 waits on objective 1.
    WriteTutorialMission(
        out, "tut01", "Tutorial 1: Moving and Looking",
        "Walk to the post ahead, find and run to the post on the eastern hill, then go to the exit zone.",
        "TUTORIAL 1: MOVING AND LOOKING\n"
        "\n"
        "You are alone on a quiet valley by day. Nobody shoots at you here.\n"
        "\n"
        "Moving: W walks forward, S backward, A and D step to the sides. Hold Shift to run. C stands, "
        "X crouches and Z lies prone: lower is slower but harder to see and steadier to aim.\n"
        "Looking: move the mouse to turn and to look up and down. V switches between the view over "
        "your shoulder and your own eyes. M opens the overhead map with you, your objective and the "
        "compass arrow pointing to it. Key 9 raises the binoculars; Page Up and Page Down zoom.\n"
        "Esc opens the menu; the pause key shows your objectives.\n"
        "\n"
        "Objectives:\n"
        "1. Walk to the post straight ahead.\n"
        "2. Turn round with the mouse, find the post on the eastern hill and run there.\n"
        "Then walk into the exit zone north-west of the start: once the posts are done, the compass "
        "arrow points to it.",
        {{"Pvt. Ada Rook", {"M4", "Binoculars"}}},
        {Objective("Walk to the post straight ahead", "Post reached", 1),
         Objective("Run to the post on the eastern hill", "Hill post reached", 2, 1)});
}

void Weapons(const DemoDataWriter& out)
{
    // Both drums are destroyable and leave the TargetWreck entry behind; only the right-hand one
    // at (40, 50) carries SPLASHONLY, which matches the briefing's "only a blast can break".
    WriteTutorialMap(out, "tut02", "Training: Weapons",
                     {{"RifleTarget", "fueltank.q3d", {"destroyable 40 null 0 0 TargetWreck", "trigger 1 1", "triggertext Target down. Now the grenade."}, 0.0f, 70.0f, 0.5f},
                      {"GrenadeTarget", "fueltank.q3d", {"destroyable 40 null 0 0 TargetWreck", "SPLASHONLY", "trigger 2 1", "triggertext Target down. Go to the exit zone."}, 40.0f, 50.0f, 0.5f},
                      {"ExitZone", "lamp.q3d", {kExitZone, "invisible", "nocollision"}, -40.0f, 30.0f, 6.0f}});
    // The soldier carries a rifle, a pistol and a grenade, one for each target.
    WriteTutorialMission(
        out, "tut02", "Tutorial 2: Weapons",
        "Shoot the target ahead with your rifle, blow up the target on the right with a grenade, then go to the exit zone.",
        "TUTORIAL 2: WEAPONS\n"
        "\n"
        "Two targets stand on the range: a drum straight ahead and one to the right that only a blast "
        "can break.\n"
        "\n"
        "Firing: the left mouse button fires the weapon in your hands; Enter reloads. B zooms the "
        "sights, and crouching (X) or lying down (Z) steadies your aim. Keys 1 to 8 take the knife, "
        "the primary and secondary weapons and your other items into your hands; Page Up and Page "
        "Down step through them.\n"
        "Grenades: T takes a grenade (T again goes back to the weapon). Hold the left button to throw: "
        "the longer you hold it, the farther it flies. Keep clear of the blast.\n"
        "The HUD's box at the bottom right shows what you hold and how much ammunition is left.\n"
        "\n"
        "Objectives:\n"
        "1. Shoot the drum straight ahead with your rifle.\n"
        "2. Blow up the drum on the right with a grenade.\n"
        "Then walk into the exit zone on the left.",
        {{"Pvt. Ada Rook", {"M4", "Pistol", "Frag Grenade"}}},
        {Objective("Shoot the drum ahead with your rifle", "Drum shot", 1),
         Objective("Blow up the drum on the right with a grenade", "Drum blown up", 2, 1)});
}

void Orders(const DemoDataWriter& out)
{
    // The exit zone at (0, 100) lies 10 beyond the post at (0, 90), so calling the squad to the
    // post brings every member into it; trigger 1 is the only objective.
    WriteTutorialMap(out, "tut03", "Training: Orders",
                     {{"ForwardPost", "lamp.q3d", {"trigger 1 0 20", "triggertext Post reached alone. Now call your squad: F, or Follow on the radial menu."}, 0.0f, 90.0f},
                      {"ExitZone", "lamp.q3d", {kExitZone, "invisible", "nocollision"}, 0.0f, 100.0f, 6.0f}});
    // Three soldiers, so the squad has two members to order besides the leader.
    WriteTutorialMission(
        out, "tut03", "Tutorial 3: Orders and the Radial Menu",
        "Order your squad to hold, walk to the post alone, then call the squad and bring every member into the exit zone at the post.",
        "TUTORIAL 3: ORDERS AND THE RADIAL MENU\n"
        "\n"
        "You lead two soldiers. They follow you in formation until you tell them otherwise.\n"
        "\n"
        "Orders by key: H holds position, F follows, J holds fire, G fires at will, R attacks your "
        "target, Ctrl sends the squad to the point you look at, Y changes the formation.\n"
        "The radial menu: hold Q, move the mouse towards an order and let go of Q. Its eight orders "
        "are Hold, Follow, Hold Fire, Fire at Will, Attack, Single Hold, Move To and Formation.\n"
        "Tab hands you the next member of the squad; Space opens the overhead command view, where a "
        "click on a member chooses him.\n"
        "\n"
        "Objectives:\n"
        "1. Order the squad to hold (H, or Hold on the radial menu), then walk to the post ahead alone.\n"
        "Then call the squad (F, or Follow on the radial menu): the mission ends when every member "
        "stands in the exit zone at the post.",
        {{"Sgt. Ada Rook", {"M4"}}, {"Pvt. Ben Marsh", {"M4"}}, {"Pvt. Cal Dunn", {"M4"}}},
        {Objective("Order the squad to hold and walk to the post alone", "Post reached", 1)});
}

void VehiclesAndExplosives(const DemoDataWriter& out)
{
    // The car uses the model, vehicle file and spot (-45, -5) that AddDemoVehicleObjects writes
    // for the valley; this map only refers to democar.q3d and car.txt, so those must exist when
    // the game loads it.
    WriteTutorialMap(out, "tut04", "Training: Vehicles and Explosives",
                     {{"DemoCar", "democar.q3d", {"vehicle GameData/Vehicles/car.txt"}, -45.0f, -5.0f},
                      {"FarPost", "lamp.q3d", {"trigger 1 0 20", "triggertext Far post reached. Get out (E) and deal with the fuel tank."}, 60.0f, 170.0f},
                      {"FuelTank", "fueltank.q3d", {"destroyable 60 Sound/TankBoom.wav 20 60 TargetWreck 0 4 0 GameData/fx/exp/small-ex_01.par", "SPLASHONLY", "trigger 2 1", "triggertext The tank is gone. Go to the exit zone."}, 100.0f, 200.0f},
                      {"ExitZone", "lamp.q3d", {kExitZone, "invisible", "nocollision"}, 20.0f, 140.0f, 6.0f}});
    // The soldier is given both a remote charge and a timed charge, since the briefing teaches
    // both ways to blow up the SPLASHONLY tank.
    WriteTutorialMission(
        out, "tut04", "Tutorial 4: Vehicles and Explosives",
        "Drive the car to the far post, blow up the fuel tank beside it with a charge, then go to the exit zone.",
        "TUTORIAL 4: VEHICLES AND EXPLOSIVES\n"
        "\n"
        "A car stands to your left. The fuel tank by the far post only breaks in a blast.\n"
        "\n"
        "Vehicles: walk up to the car and press E to get in; W and S drive forward and back, A and D "
        "steer, E gets you out again.\n"
        "Explosives: take the remote charge into your hands (keys 4 to 8, or Page Up and Page Down), "
        "place it with the left button and walk well away; the right button sets it off. A timed "
        "charge goes off by itself after its delay: place it and run.\n"
        "\n"
        "Objectives:\n"
        "1. Drive the car to the post in the north.\n"
        "2. Blow up the fuel tank beside it with a charge.\n"
        "Then walk into the exit zone between the car's start and the post.",
        {{"Pvt. Ada Rook", {"M4", "Remote Charge", "Timed Charge"}}},
        {Objective("Drive the car to the far post in the north", "Far post reached", 1),
         Objective("Blow up the fuel tank with a charge", "Fuel tank destroyed", 2, 1)});
}

} // namespace
} // namespace demotutorials

// Each tutorial writes its map before its mission; all four depend on the valley's area files
// being written already, while their order among themselves does not matter.
void GenerateDemoTutorials(const DemoDataWriter& out)
{
    using namespace demotutorials;
    MovingAndLooking(out);
    Weapons(out);
    Orders(out);
    VehiclesAndExplosives(out);
}
