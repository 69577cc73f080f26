// The crosshair's labels and the exit zone's warning on the demo mission, through the real
// program: the alarm post offers to be pulled when near and is named when far, and once it sounds
// offers to silence the alarms; the truck an enemy drives reads as an enemy vehicle; a leader who
// stands in the exit zone without his living squad is told to bring it.
#include "tests/mission/DemoProgramFixture.h"

#include "characters/body/Character.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "mission/drawing/Hud.h"
#include "mission/props/AlarmProp.h"
#include "mission/services/MissionVehicles.h"
#include "world/World.h"
#include "world/map/MapObject.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

class DemoCrosshairLabelPlayTest : public DemoProgramFixture {
protected:
    void SetUp() override
    {
        DemoProgramFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The guard beside the alarm post does not see the leader, and nothing hurts him.
        play.mission->commands.cheats.invisible = true;
        play.mission->commands.cheats.godMode = true;
    }

    // The leader put down on the ground at the point.
    void PlaceLeader(const Vector3& at)
    {
        World* world = play.mission->level.world;
        play.Leader()->SetPosition(at.x, world->GetFloorHeight(at + Vector3(0.0f, 30.0f, 0.0f), nullptr), at.z);
        play.Turn(2);
    }

    std::string Label() const { return play.mission->ObjectLabel(play.Leader()); }
};

} // namespace

TEST_F(DemoCrosshairLabelPlayTest, TheAlarmPostOffersItsUseWhenNearAndIsNamedWhenFar)
{
    AlarmProp* alarm = FirstAlarm();
    ASSERT_NE(alarm, nullptr);
    ASSERT_NE(alarm->object, nullptr);
    const Vector3 post = alarm->object->GetPosition();
    struct Case {
        const char* what;
        float away;
        bool sounding;
        const char* label;
    };
    const Case cases[] = {
        {"near and silent", 4.0f, false, "Enable Alarm"},
        {"far and silent", 15.0f, false, "Alarm"},
        {"near and sounding", 4.0f, true, "Disable Alarms"},
        {"far and sounding", 15.0f, true, "Alarm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alarm->state->timer = 0.0f;
        if (c.sounding)
            alarm->Sound();
        // From the west, where the guard does not stand between.
        PlaceLeader(post - Vector3(c.away, 0.0f, 0.0f));
        play.LookAt(post + Vector3(0.0f, 1.0f, 0.0f), 40);
        EXPECT_EQ(Label(), c.label);
    }
}

TEST_F(DemoCrosshairLabelPlayTest, ACarReadsAsAnEnemyVehicleOnceAnEnemyDrivesIt)
{
    MissionState* mission = play.mission;
    PassengerVehicleItem* car = nullptr;
    for (PassengerVehicleItem* vehicle : mission->level.vehicles->All())
        if (std::strcmp(vehicle->name, "Demo Car") == 0)
            car = vehicle;
    ASSERT_NE(car, nullptr);
    Character* enemy = nullptr;
    for (Character* character : mission->level.characters)
        if (!enemy && character->kind == Character::EnemyKind && character->health > 0 &&
            !mission->level.vehicles->RidingVehicle(character))
            enemy = character;
    ASSERT_NE(enemy, nullptr);

    const Vector3 centre = car->body->position;
    const Vector3 side(car->body->rotation(0, 0), 0.0f, car->body->rotation(0, 2));
    PlaceLeader(centre + side * 8.0f);
    play.LookAt(centre + Vector3(0.0f, 2.0f, 0.0f), 60);
    EXPECT_EQ(Label(), "Use Demo Car (0/4)") << "parked, it offers itself";

    enemy->position = centre - side * 5.0f;
    ASSERT_TRUE(mission->level.vehicles->Enter(*car, *enemy));
    ASSERT_EQ(car->owner, enemy);
    bool named = false;
    std::string seen;
    // He may drive off: the leader keeps his eyes on the car.
    for (int i = 0; i < 60 && !named; ++i) {
        play.LookAt(car->body->position + Vector3(0.0f, 2.0f, 0.0f), 1);
        seen = Label();
        named = seen == Hud::EnemyVehicleLabel;
    }
    EXPECT_TRUE(named) << seen;
}

TEST_F(DemoCrosshairLabelPlayTest, TheExitZoneWaitsForTheLivingSquad)
{
    MissionState* mission = play.mission;
    const MapObject* zone = mission->level.exitZones[0];
    ASSERT_NE(zone, nullptr);
    const Vector3 exit = zone->GetPosition();
    Character* leader = play.Leader();
    std::vector<Character*> others;
    for (int i = 0; i < mission->squads.GetSquadSize(mission->roster.localSquad); ++i)
        if (Character* member = mission->squads.GetSquadMember(i, mission->roster.localSquad); member && member != leader)
            others.push_back(member);
    ASSERT_FALSE(others.empty());
    struct Case {
        const char* what;
        bool leaderIn, othersIn, othersAlive;
        bool warned;
    };
    const Case cases[] = {
        {"the leader alone in the zone", true, false, true, true},
        {"the whole squad in the zone", true, true, true, false},
        {"the leader outside", false, true, true, false},
        {"those outside have fallen", true, false, false, false},
    };
    std::vector<int> health;
    for (Character* member : others)
        health.push_back(member->health);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        leader->position = c.leaderIn ? exit : exit + Vector3(300.0f, 0.0f, 0.0f);
        for (std::size_t i = 0; i < others.size(); ++i) {
            others[i]->position = c.othersIn ? exit : exit + Vector3(0.0f, 0.0f, 300.0f);
            others[i]->health = c.othersAlive ? health[i] : 0;
        }
        const char* warning = mission->SquadExitWarning();
        EXPECT_EQ(warning != nullptr, c.warned);
        if (warning) {
            EXPECT_STREQ(warning, "All living squad members must be in the exit zone to exit");
        }
    }
    for (std::size_t i = 0; i < others.size(); ++i)
        others[i]->health = health[i];
}
