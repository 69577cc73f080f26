// The multiplayer maps: one for each game mode on the demo valley's ground, small and quick to
// load. "Maps/Multiplayer/" holds the deathmatch maps (free for all, teams, flags) and lists them
// in its "dm.cfg"; "Maps/MPCoop/" holds the cooperative mission, with enemies and objectives. The
// maps share the valley's light, overhead picture and AI paths.
#include "tools/demodata/DemoData.h"

#include "tools/demodata/writers/MapWriter.h"
#include "tools/demodata/writers/MissionWriter.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace demomultiplayer {
namespace {

struct Marker {
    const char* name;
    std::vector<std::string> props;
    float x, z;
};

std::vector<std::uint8_t> ReadBack(const DemoDataWriter& out, const std::string& path)
{
    std::ifstream file(out.root() / path, std::ios::binary);
    if (!file)
        throw std::runtime_error("the multiplayer maps need " + path + " written first");
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// "<base>.mpb" with the markers (the lamp model, hidden by their props), and the valley's
// companions under the same name.
void WriteMultiplayerMap(const DemoDataWriter& out, const std::string& base, const std::string& title,
                         const std::vector<Marker>& markers, const float* start = nullptr)
{
    MapFile map = DemoValleyGround();
    map.title = title;
    if (start) {
        map.start[0] = start[0];
        map.start[1] = DemoGroundHeight(start[0], start[1]);
        map.start[2] = start[1];
    }
    map.groups = {"Multiplayer"};
    for (const Marker& marker : markers) {
        MapFileEntry entry{"lamp.q3d", marker.name, {}, 0, 0};
        for (std::size_t i = 0; i < marker.props.size() && i < entry.propTexts.size(); ++i)
            entry.propTexts[i] = marker.props[i];
        map.entries.push_back(entry);
        PlaceOnGround(map, int(map.entries.size() - 1), marker.x, marker.z, DemoGroundHeight);
    }
    AddDemoGrass(map);
    out.writeFile(base + ".mpb", WriteMapFile(map));
    for (const char* extension : {".lmp", ".tga", ".wps", ".cvr"})
        out.writeFile(base + extension, ReadBack(out, std::string("Maps/Demo/area") + extension));
}

// Six start points of no team in a ring round the valley's middle.
void Deathmatch(const DemoDataWriter& out)
{
    std::vector<Marker> markers;
    const float ring[6][2] = {{0, 60}, {52, 30}, {52, -30}, {0, -60}, {-52, -30}, {-52, 30}};
    for (const auto& at : ring)
        markers.push_back({"Start", {"multistart"}, at[0], at[1]});
    WriteMultiplayerMap(out, "Maps/Multiplayer/arena", "Valley Arena", markers);
}

// Two teams of three start points, facing each other across the valley.
void TeamDeathmatch(const DemoDataWriter& out)
{
    std::vector<Marker> markers;
    for (float x : {-20.0f, 0.0f, 20.0f}) {
        markers.push_back({"NorthStart", {"multistart team1"}, x, 90.0f});
        markers.push_back({"SouthStart", {"multistart team2"}, x, -70.0f});
    }
    WriteMultiplayerMap(out, "Maps/Multiplayer/teams", "Valley Teams", markers);
}

// Two bases, each a team's start points round its flag.
void CaptureTheFlag(const DemoDataWriter& out)
{
    std::vector<Marker> markers;
    for (float x : {-15.0f, 15.0f}) {
        markers.push_back({"NorthStart", {"multistart team1"}, x, 80.0f});
        markers.push_back({"SouthStart", {"multistart team2"}, x, -60.0f});
    }
    markers.push_back({"NorthFlag", {"flagspawn 1"}, 0.0f, 95.0f});
    markers.push_back({"SouthFlag", {"flagspawn 2"}, 0.0f, -75.0f});
    WriteMultiplayerMap(out, "Maps/Multiplayer/flags", "Valley Flags", markers);
}

// The squads start together in the south, on the level ground east of the lake: the first at the
// map's start, facing north, the others at the four start points beside and behind it, each a
// squad's width and its camera's reach from the next; three riflemen hold the north, two of four
// sentries posted at random round them, and the objectives are to reach the crossing and then the
// hill post.
void Cooperative(const DemoDataWriter& out)
{
    const float start[2] = {65.0f, -45.0f};
    WriteMultiplayerMap(out, "Maps/MPCoop/coop", "Valley Assault",
                        {{"Start", {"multistart"}, 35.0f, -45.0f},
                         {"Start", {"multistart"}, 95.0f, -45.0f},
                         {"Start", {"multistart"}, 50.0f, -75.0f},
                         {"Start", {"multistart"}, 80.0f, -75.0f},
                         {"Rifleman", {"enemy M4"}, -30.0f, 110.0f},
                         {"Rifleman", {"enemy M4"}, 0.0f, 120.0f},
                         {"Rifleman", {"enemy M4"}, 30.0f, 110.0f},
                         {"RandomSentry", {"enemy M4"}, -60.0f, 95.0f},
                         {"RandomSentry", {"enemy M4"}, 60.0f, 95.0f},
                         {"RandomSentry", {"enemy M4"}, -25.0f, 140.0f},
                         {"RandomSentry", {"enemy M4"}, 25.0f, 140.0f},
                         {"Crossing", {"trigger 1 0 20", "triggertext Crossing taken. On to the hill post."}, 0.0f, 40.0f},
                         {"HillPost", {"trigger 2 0 20"}, 0.0f, 110.0f}},
                        start);
    MissionFileContents mission;
    mission.title = "Valley Assault (cooperative)";
    mission.mapPath = "Maps/MPCoop/coop.mpb";
    mission.overallObjective = "Together, take the crossing in the middle of the valley, then the hill post the riflemen hold.";
    mission.briefingTexts[0] =
        "VALLEY ASSAULT\n"
        "\n"
        "Three riflemen and their sentries hold the hill post in the north of the valley. Every squad "
        "of the game starts in the south.\n"
        "\n"
        "Objectives:\n"
        "1. Take the crossing in the middle of the valley.\n"
        "2. Take the hill post.";
    mission.briefingTexts[1] = "The hill post is ours.";
    mission.briefingTexts[3] = "The assault failed.";
    mission.soldierNames[0] = "Sgt. Ada Rook";
    mission.soldierModels[0] = "us01";
    mission.soldierItems[0][0] = "M4";
    mission.soldierItems[0][1] = "Frag Grenade";
    MissionObjectiveContents crossing;
    crossing.text = "Take the crossing";
    crossing.completionText = "Crossing taken";
    crossing.targets[0] = 1;
    MissionObjectiveContents post;
    post.text = "Take the hill post";
    post.completionText = "Hill post taken";
    post.targets[0] = 2;
    post.prerequisites[0] = 1;
    mission.objectives = {crossing, post};
    out.writeFile("Maps/MPCoop/mission.mis", WriteMissionFile(mission));
}

} // namespace
} // namespace demomultiplayer

void GenerateDemoMultiplayer(const DemoDataWriter& out)
{
    using namespace demomultiplayer;
    Deathmatch(out);
    TeamDeathmatch(out);
    CaptureTheFlag(out);
    Cooperative(out);
    // The deathmatch maps of the folder, for the host's map cycle.
    out.writeText("Maps/Multiplayer/dm.cfg", "arena.mpb\nteams.mpb\nflags.mpb\n");
}
