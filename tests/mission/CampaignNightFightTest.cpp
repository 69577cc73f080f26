// The campaign's riflemen in the dark: a rifleman on the farm who hears a four-man squad fire makes
// it out and fires back at the range of a fight, by night and in rain, while a squad farther off
// stays hidden in the dark. The level is the real one, loaded and stepped frame by
// frame.
#include "tests/mission/DemoLevelFixture.h"

#include "characters/objects/CarriedItem.h"
#include "characters/player/Player.h"
#include "mission/rules/Squad.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class CampaignNightFightTest : public DemoLevelTest {};

struct NightCase {
    const char* name;
    int timeOfDay; // 1 night, 3 rain by day
    int posture;   // 0 standing, 1 crouching
    float distance;
    bool answers;
};

constexpr NightCase kCases[] = {
    {"day, standing", 0, 0, 45.0f, true},
    {"night, standing", 1, 0, 45.0f, true},
    {"night, crouching", 1, 1, 35.0f, true},
    {"rain, standing", 3, 0, 60.0f, true},
    {"night, standing far off", 1, 0, 90.0f, false},
};

} // namespace

TEST_F(CampaignNightFightTest, ARiflemanWhoHearsTheSquadFireInTheDarkFiresBackAtTheRangeOfAFight)
{
    for (const NightCase& c : kCases) {
        SCOPED_TRACE(c.name);
        seedMT(7);
        MissionState* mission = StartMission("Maps/Campaign1/Objective.mis");
        ASSERT_TRUE(mission->HasLoadedLevel()) << Log();
        ASSERT_NE(mission->level.world, nullptr);
        mission->level.world->SetTimeOfDay(c.timeOfDay);
        Squad* squad = mission->roster.localSquad;
        ASSERT_NE(squad, nullptr);
        ASSERT_EQ(squad->GetMemberCount(), 4);

        // The rifleman standing by the farmhouse; the others are taken out of the case.
        Enemy* rifleman = LoneEnemy(mission, 165.0f, 222.0f);
        ASSERT_NE(rifleman, nullptr);

        // The squad in a line across his front at the case's distance, facing him, holding fire.
        Vector3 ahead(rifleman->rotation.m[6], 0.0f, rifleman->rotation.m[8]);
        ahead.Normalize();
        const Vector3 across(ahead.z, 0.0f, -ahead.x);
        for (int i = 0; i < 4; ++i) {
            Player* member = squad->GetMember(i);
            PlaceHoldingFire(mission, member, rifleman->position + ahead * c.distance + across * (6.0f * float(i) - 9.0f),
                             rifleman->GetYaw() + 3.1415927f);
            member->SetPostureImmediate(c.posture);
        }
        // The four share their visibility as a formation does: the dark hides them together.
        EXPECT_EQ(squad->GetMember(1)->GetFormationSize(), 4);

        // The leader fires a burst off to his side: the rifleman hears it and looks for who fired.
        Player* leader = squad->GetMember(0);
        leader->SetYaw(rifleman->GetYaw() - 1.5707964f);
        CarriedItem* rifle = leader->GetHeldItem();
        ASSERT_NE(rifle, nullptr);
        ASSERT_TRUE(rifle->IsWeapon());
        rifle->BeginUse(true);
        for (int frame = 0; frame < 5; ++frame)
            Step(mission);
        rifle->EndUse();
        leader->SetYaw(rifleman->GetYaw() + 3.1415927f);

        bool seen = false, fired = false;
        for (int frame = 0; frame < 30 * 15 && !fired; ++frame) {
            Step(mission);
            if (rifleman->target.target && rifleman->target.rating > 10000.0f)
                seen = true;
            CarriedItem* held = rifleman->GetHeldItem();
            fired = fired || (held && held->IsInUse());
        }
        EXPECT_EQ(seen, c.answers) << "rating " << rifleman->target.rating;
        EXPECT_EQ(fired, c.answers);
        EXPECT_GT(rifleman->health, 0);
        mission->UnloadLevel();
    }
}
