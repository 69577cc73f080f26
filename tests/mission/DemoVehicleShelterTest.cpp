// Blasts at the demo map's vehicles with their crews inside. The tank's own shell, burst on the
// ground a few units before its gun, leaves its driver whole; another's blast wears the vehicle
// down and reaches its riders through the vehicle's troop protection.
#include "tests/mission/DemoLevelFixture.h"

#include "characters/player/Player.h"
#include "engine/mesh/MeshNode.h"
#include "items/projectiles/Rocket.h"
#include "items/vehicles/TankVehicleItem.h"
#include "mission/services/MissionVehicles.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The point on the ground the distance ahead of the vehicle's body.
Vector3 GroundAhead(MissionState* mission, PassengerVehicleItem& vehicle, float distance)
{
    // The body's forward axis (+z) is turned into world space; its y part is dropped on the next
    // line so the point lies level ahead of the vehicle before its height is set.
    const Vector3 ahead = vehicle.body->rotation.Transform(Vector3(0.0f, 0.0f, 1.0f));
    Vector3 at = vehicle.body->position + Vector3(ahead.x, 0.0f, ahead.z) * distance;
    // The ground is probed from 100 units above the point, so a point that begins below a rise
    // still gets the surface height under it.
    at.y = mission->GetGroundHeight(at + Vector3(0.0f, 100.0f, 0.0f));
    return at;
}

} // namespace

TEST_F(DemoLevelTest, TheTanksOwnShellBurstingBeforeItsGunLeavesItsDriverWhole)
{
    MissionState* mission = Load(1);
    auto* tank = NamedVehicle<TankVehicleItem>(mission, "Demo Tank");
    Character* leader = mission->roster.controlledCharacter;
    ASSERT_TRUE(tank && leader);
    ASSERT_TRUE(mission->level.vehicles->Enter(*tank, *leader));
    // Health and armour are read as the baseline only after ten updates with the driver aboard.
    for (int frame = 0; frame < 10; ++frame)
        tank->Update(DemoLevelTest::frame);
    const int health = leader->health;
    const float armour = tank->GetArmor();

    // The gun laid on the ground 12 units before the hull, and fired once it is there.
    tank->AimAt(GroundAhead(mission, *tank, 12.0f));
    // Updates run until both turret and gun report aligned, for at most 300 frames; nothing
    // asserts that alignment was reached before firing.
    for (int frame = 0; frame < 300 && !(tank->gun.turretAligned && tank->gun.gunAligned); ++frame)
        tank->Update(DemoLevelTest::frame);
    ASSERT_TRUE(tank->BeginUse(true));
    // One update after BeginUse comes before the level's projectile list is checked for the shell.
    tank->Update(DemoLevelTest::frame);
    ASSERT_FALSE(mission->level.projectiles.empty());
    // The shell is taken as the first projectile in the list; dynamic_cast yields null if that one
    // is not a Rocket, and the assertion stops the test.
    auto* shell = dynamic_cast<Rocket*>(mission->level.projectiles.front());
    ASSERT_NE(shell, nullptr);
    // The tank and the level's root are both updated each frame, for at most 60 frames, until the
    // shell reports it exploded.
    for (int frame = 0; frame < 60 && !shell->exploded; ++frame) {
        tank->Update(DemoLevelTest::frame);
        mission->level.root->Update(DemoLevelTest::frame);
    }
    ASSERT_TRUE(shell->exploded);
    // The 25-unit bound leaves room around the aim point 12 units ahead of the hull.
    EXPECT_LT((shell->position - tank->body->position).Length(), 25.0f) << "the shell burst near the tank";
    EXPECT_EQ(leader->health, health);
    EXPECT_EQ(leader->stunTime, 0.0f);
    EXPECT_EQ(tank->GetArmor(), armour) << "its own shell leaves the tank whole";
    EXPECT_EQ(tank->owner, leader);
}

TEST_F(DemoLevelTest, AnothersBlastReachesTheRidersThroughTheVehiclesTroopProtection)
{
    // Each case names the vehicle to look up and whether its armour is set to zero before the
    // blast.
    struct Case {
        const char* name;
        const char* vehicle;
        bool wreck;
    };
    const Case cases[] = {
        {"the tank", "Demo Tank", false},
        {"the car with the squad in it", "Demo Car", false},
        {"the wrecked car", "Demo Car", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MissionState* mission = Load(1);
        auto* vehicle = NamedVehicle<PassengerVehicleItem>(mission, c.vehicle);
        Character* leader = mission->roster.controlledCharacter;
        ASSERT_TRUE(vehicle && leader);
        ASSERT_TRUE(mission->level.vehicles->Enter(*vehicle, *leader));
        // Riders are the squad members that report riding once the leader is in; the check against
        // leader further down expects him to be among them.
        std::vector<Character*> riders;
        for (int i = 0; i < mission->squads.GetSquadSize(); ++i)
            if (Character* member = mission->squads.GetSquadMember(i); member && member->IsRiding())
                riders.push_back(member);
        ASSERT_FALSE(riders.empty());
        if (std::strcmp(c.vehicle, "Demo Car") == 0)
            ASSERT_GT(riders.size(), 1u) << "the squad sits in the car with its leader";
        if (c.wreck)
            vehicle->SetArmor(0.0f);
        // For the wreck this reads zero, so that case checks the leader's health instead of a drop
        // in armour.
        const float armour = vehicle->GetArmor();

        // A blast with no one behind it, 6 units before the vehicle: what it would deal each rider
        // standing where he sits.
        const Vector3 centre = GroundAhead(mission, *vehicle, 6.0f) + Vector3(0.0f, 1.0f, 0.0f);
        std::vector<int> health, open;
        const int leaderHealth = leader->health;
        for (Character* rider : riders) {
            health.push_back(rider->health);
            Vector3 target;
            rider->GetAimPoint(0, &target);
            target.y += 1.0f;
            // open is what ExplosionDamage gives for 900 with radius 80 over the straight distance
            // to the raised aim point, with nothing in between.
            open.push_back(MissionState::ExplosionDamage(900, 80.0f, (target - centre).Length()));
        }
        mission->ApplyExplosion(centre, 900, 80.0f, nullptr, false, 0xFFFF, Vector3(), 180.0f);
        for (std::size_t i = 0; i < riders.size(); ++i) {
            // Health is clamped at zero, so a rider killed outright counts only what he had left
            // and lost stays comparable with open.
            const int lost = health[i] - std::max(riders[i]->health, 0);
            EXPECT_LE(lost, open[i]) << "rider " << i;
            // Only the leader in an intact vehicle must lose strictly less than open; the other
            // riders need only not lose more.
            if (riders[i] == leader && !c.wreck)
                EXPECT_LT(lost, open[i]) << "the driver sits behind the vehicle's protection";
        }
        if (!c.wreck)
            EXPECT_LT(vehicle->GetArmor(), armour) << "the vehicle takes the blast too";
        else
            EXPECT_LT(leader->health, leaderHealth) << "a wreck shields nobody";
    }
}

TEST_F(DemoLevelTest, TheLeadersMatesSeatedWithHimAreHitThroughHisVehiclesTroopProtection)
{
    MissionState* mission = Load(1);
    auto* car = NamedVehicle<PassengerVehicleItem>(mission, "Demo Car");
    Player* leader = mission->roster.localSquad->GetMember(0);
    ASSERT_TRUE(car && leader);
    ASSERT_TRUE(mission->level.vehicles->Enter(*car, *leader));
    for (int frame = 0; frame < 10; ++frame)
        car->Update(DemoLevelTest::frame);
    std::vector<Player*> mates;
    // Index 0 is the leader, so mates start from index 1.
    for (int i = 1; i < mission->roster.localSquad->GetMemberCount(); ++i)
        if (Player* member = mission->roster.localSquad->GetMember(i); member && member->IsRiding())
            mates.push_back(member);
    ASSERT_FALSE(mates.empty()) << "the squad sits in the car with its leader";
    // kept is the share of damage that gets through: a troop protection of 40 gives 1 - 0.4 = 0.6;
    // the assertion requires some protection.
    const float kept = 1.0f - car->GetTroopProtection() * 0.01f;
    ASSERT_LT(kept, 1.0f);

    struct Case {
        const char* name;
        bool leaderOut;
        bool sheltered;
    };
    const Case cases[] = {
        {"seated in the car its leader drives", false, true},
        {"on foot once the leader got out", true, false},
    };
    // Both cases use one mission in order: the first relies on the mates still being seated, and
    // the second takes the leader out, after which they are expected to be on foot.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.leaderOut) {
            mission->level.vehicles->TakeOut(*leader);
            ASSERT_EQ(car->owner, nullptr);
        }
        for (Player* mate : mates) {
            ASSERT_EQ(mate->IsRiding(), c.sheltered);
            EXPECT_EQ(mission->level.vehicles->RidingVehicle(mate), c.sheltered ? car : nullptr);
            // Health is reset to 100 before each hit so that 100 - health is exactly that hit's
            // damage.
            mate->health = 100;
            const int amount = 50;
            const int scaled = mate->ScaleDamage(amount);
            mate->TakeDamage(amount, mate->position, Vector3(0.0f, 0.0f, 1.0f), nullptr, -1, -1, false);
            // The sheltered amount truncates after scaling: with scaled 50 and kept 0.6 the mate
            // loses 30.
            const int expected = c.sheltered ? int(kept * float(scaled)) : scaled;
            EXPECT_EQ(100 - mate->health, expected);
        }
    }
}
