// The enemy's truck: the demo truck's vehicle file and placeholder again, standing on the road east
// of the start with an enemy rifleman at its wheel.
#include "tools/demodata/DemoData.h"
#include "tools/demodata/writers/MapWriter.h"

void AddDemoEnemyTruckObjects(MapFile& map, float (*groundHeight)(float x, float z))
{
    // The road runs north and south along x 120 to 130; the truck faces north on it, over 200
    // from the start (as every enemy stands, so that the squad gets its bearings) and far from
    // the villagers' yard about the house further north.
    constexpr float x = 125.0f;
    constexpr float z = -180.0f;
    const int entry = int(map.entries.size());
    map.entries.push_back({"demotruck.q3d", "EnemyTruck",
                           {"enemyvehicle GameData/Vehicles/truck.txt GameData/Models/enemy GameData/AI/infantry.sns M4",
                            "", "", "", ""},
                           1, 0});
    PlaceOnGround(map, entry, x, z, groundHeight);
}
