// The floor a map object lays over the terrain (a roof, a platform) is ground for the characters on
// the demo level: a kit dropped on it rests on it, an enemy kept on the ground stands on it, not on
// the terrain below.
#include "tests/mission/DemoLevelFixture.h"

#include "characters/level/LevelScene.h"
#include "characters/level/RunningLevel.h"
#include "characters/player/Player.h"
#include "world/PickResult.h"
#include "world/World.h"
#include "world/map/MapObject.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class MapObjectFloorTest : public DemoLevelTest {
protected:
    struct Floor {
        Vector3 at;          // the middle of the floor, on it
        float terrain = 0.0f; // the terrain's height below
    };

    // A map object's flat top at least two units above the terrain, wide enough to stand on:
    // the same height two units to every side of its middle.
    static bool FindRaisedFloor(World& world, Floor& found)
    {
        for (MapObject* object = world.GetFirstObject(); object; object = object->next) {
            if (object->hidden)
                continue;
            const Vector3 centre = object->GetPosition();
            const float top = world.GetObjectBelow(centre + Vector3(0.0f, 300.0f, 0.0f), nullptr, nullptr);
            if (!std::isfinite(top) || std::fabs(top) > 1.0e30f)
                continue;
            const float terrain = world.GetTerrainHeightSmooth(centre);
            if (top - terrain < 2.0f)
                continue;
            bool flat = true;
            const Vector3 sides[] = {{2.0f, 0.0f, 0.0f}, {-2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, -2.0f}};
            for (const Vector3& side : sides) {
                const float there = world.GetObjectBelow(centre + side + Vector3(0.0f, 300.0f, 0.0f), nullptr, nullptr);
                flat = flat && std::fabs(there - top) < 0.25f;
            }
            if (!flat)
                continue;
            found.at = Vector3(centre.x, top, centre.z);
            found.terrain = terrain;
            return true;
        }
        return false;
    }
};

} // namespace

TEST_F(MapObjectFloorTest, AKitDroppedOnARaisedFloorRestsOnItAndAnEnemyKeptOnTheGroundStandsOnIt)
{
    MissionState* mission = Load(3);
    World& world = *mission->level.world;
    Floor floor;
    ASSERT_TRUE(FindRaisedFloor(world, floor)) << "the demo map has a raised floor to stand on";

    // The scene's ground is the mission's: the floor, not the terrain under it.
    EXPECT_NEAR(RunningLevel::Scene().GroundHeight(floor.at + Vector3(0.0f, 3.0f, 0.0f)), floor.at.y, 0.01f);
    EXPECT_NEAR(RunningLevel::Scene().GroundHeight(floor.at + Vector3(0.0f, 3.0f, 0.0f)),
                mission->GetGroundHeight(floor.at + Vector3(0.0f, 3.0f, 0.0f)), 0.001f);

    // The leader drops his weapon standing on the floor: it lies there.
    ASSERT_NE(mission->roster.localSquad, nullptr);
    Player* leader = mission->roster.localSquad->GetMember(0);
    CarriedItem* weapon = leader->GetHeldItem();
    ASSERT_NE(weapon, nullptr);
    leader->DropItem(weapon, floor.at + Vector3(0.0f, 3.0f, 0.0f));
    EXPECT_NEAR(weapon->position.y, floor.at.y, 0.01f) << "the terrain lies " << floor.at.y - floor.terrain << " below";

    // An enemy near the squad is kept on the ground: on the floor.
    Enemy* enemy = LoneEnemyOnFoot(mission, floor.at.x, floor.at.z);
    ASSERT_NE(enemy, nullptr);
    ASSERT_FALSE(enemy->collides || enemy->gravity) << "the map's enemies are put on the ground, they do not fall";
    enemy->roles |= Character::Stationary;
    PlaceHoldingFire(mission, leader, floor.at + Vector3(60.0f, 0.0f, 0.0f), 0.0f);
    enemy->SetPosition(floor.at.x, floor.at.y + 1.5f, floor.at.z);
    for (int i = 0; i < 3; ++i) {
        Step(mission);
        const Vector3 at = enemy->position;
        EXPECT_NEAR(at.y, floor.at.y, 0.3f)
            << i << " moved " << Distance2D(at, floor.at.x, floor.at.z) << " ground there "
            << RunningLevel::Scene().GroundHeight(at + Vector3(0.0f, 4.0f, 0.0f)) << " terrain "
            << world.GetTerrainHeightSmooth(at) << " state " << Soldier::StateName(enemy->state) << " swimming "
            << enemy->swimming;
    }
}

TEST_F(MapObjectFloorTest, ASoldierLyingOnARaisedFloorLiesAlongItNotAlongTheTerrainBelow)
{
    MissionState* mission = Load(3);
    World& world = *mission->level.world;
    // A flat top at least two units above the terrain, with a heading along which it runs four
    // units either way of its middle while the terrain below climbs or falls.
    Vector3 at;
    float yaw = 0.0f;
    bool found = false;
    for (MapObject* object = world.GetFirstObject(); object && !found; object = object->next) {
        if (object->hidden)
            continue;
        const Vector3 centre = object->GetPosition();
        const float top = world.GetObjectBelow(centre + Vector3(0.0f, 300.0f, 0.0f), nullptr, nullptr);
        if (!std::isfinite(top) || std::fabs(top) > 1.0e30f || top - world.GetTerrainHeightSmooth(centre) < 2.0f)
            continue;
        for (int turn = 0; turn < 8 && !found; ++turn) {
            const float angle = 0.7853982f * float(turn);
            const Vector3 along(std::sin(angle) * 4.0f, 0.0f, std::cos(angle) * 4.0f);
            bool flat = true;
            for (const Vector3& end : {centre + along, centre - along}) {
                const float there = world.GetObjectBelow(end + Vector3(0.0f, 300.0f, 0.0f), nullptr, nullptr);
                flat = flat && std::fabs(there - top) < 0.001f;
            }
            const float climb = world.GetTerrainHeightSmooth(centre + along) - world.GetTerrainHeightSmooth(centre - along);
            if (flat && std::fabs(climb) > 0.05f) {
                at = Vector3(centre.x, top, centre.z);
                yaw = angle;
                found = true;
            }
        }
    }
    ASSERT_TRUE(found) << "the demo map has a raised floor over sloping ground";

    Player* soldier = mission->roster.localSquad->GetMember(0);
    soldier->SetPostureImmediate(Character::Prone);
    soldier->SetYaw(yaw);
    soldier->SetPosition(at.x, at.y + soldier->radii.y, at.z);
    soldier->PlaceAt(at.x, at.y + soldier->radii.y, at.z);
    soldier->UpdateAnimationState(frame, true);
    EXPECT_EQ(soldier->posture, int(Character::Prone));
    const Matrix3& tilt = soldier->GetBodyNode()->rotation;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(tilt(r, c), r == c ? 1.0f : 0.0f, 1e-4f) << "row " << r << " column " << c;
}
