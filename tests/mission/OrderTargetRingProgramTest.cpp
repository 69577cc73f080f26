// The ring of order targets in the real program: the player looks at an enemy and presses the key
// of "Command: Attack Target"; the enemy joins the ring, and picked again he is its current entry.
// The ring is in the view written at the end.
#include "tests/mission/DemoProgramFixture.h"

#include "characters/enemy/Enemy.h"
#include "characters/objects/CarriedItem.h"
#include "characters/player/Player.h"
#include "characters/level/RunningLevel.h"
#include "characters/player/SquadCommandView.h"
#include "engine/core/HitResult.h"
#include "mission/rules/MissionRoster.h"
#include "mission/views/MissionView.h"

#include <vector>

namespace {

class OrderTargetRingProgramTest : public DemoProgramFixture {
protected:
    // Living enemies on foot, in the level's order.
    std::vector<Character*> EnemiesOnFoot() const
    {
        std::vector<Character*> found;
        for (Character* character : play.mission->level.characters) {
            const CarriedItem* held = character->GetHeldItem();
            if (dynamic_cast<Enemy*>(character) && character->health > 0 && !character->IsRiding() &&
                !(held && held->category == CarriedItem::Vehicle))
                found.push_back(character);
        }
        return found;
    }

    // The enemy stood 15 units ahead on the view's line; whether he is under the crosshair there
    // (one waiting for his trigger is not).
    bool StandInView(Character* enemy, int kind = Character::EnemyKind)
    {
        HitResult ray;
        if (!play.mission->GetCenterRay(ray))
            return false;
        const Vector3 at = ray.origin + ray.direction * 15.0f;
        enemy->MoveTo(at.x, play.mission->GetGroundHeight(at + Vector3(0.0f, 4.0f, 0.0f)), at.z);
        play.Turn(3); // near the squad now, he stands on the ground
        return RunningLevel::Command().CharacterUnderCrosshair(kind) == enemy;
    }

    // Out of the view's line again, 20 units aside.
    void StandAside(Character* enemy)
    {
        enemy->MoveTo(enemy->position.x + 20.0f, enemy->position.y, enemy->position.z);
        play.Turn();
    }

    // The order key pressed with the enemy under the crosshair.
    void AttackOrderAt(Character* enemy)
    {
        ASSERT_TRUE(StandInView(enemy));
        play.Tap(SDL_SCANCODE_R);
        StandAside(enemy);
    }
};

} // namespace

TEST_F(OrderTargetRingProgramTest, AnEnemyPickedByTheAttackOrderJoinsTheRingAndIsCurrentWhenPickedAgain)
{
    MissionRoster& roster = play.mission->roster;
    play.Turn(30); // the view settles on the leader
    ASSERT_GE(roster.localSquad->GetMemberCount(), 2) << "orders need a squad";
    Character* enemy = nullptr;
    for (Character* candidate : EnemiesOnFoot())
        if (!enemy && StandInView(candidate))
            enemy = candidate;
    ASSERT_NE(enemy, nullptr) << "an enemy to pick";
    StandAside(enemy);
    EXPECT_TRUE(roster.orderTargets.empty());
    EXPECT_EQ(roster.currentOrderTarget, -1);

    // The attack order picks the enemy.
    AttackOrderAt(enemy);
    ASSERT_EQ(roster.orderTargets, std::vector<std::int16_t>{enemy->GetID()});
    EXPECT_EQ(roster.currentOrderTarget, -1);
    // Picked again, he is the ring's current entry; nobody joins.
    AttackOrderAt(enemy);
    EXPECT_EQ(roster.orderTargets.size(), 1u);
    EXPECT_EQ(roster.currentOrderTarget, 0);
    EXPECT_FALSE(enemy->selected) << "only the player's own soldier is marked";

    const std::string view = DescribeMissionView({roster, play.mission->gameMode});
    EXPECT_NE(view.find("order targets " + std::to_string(enemy->GetID()) + " current 0\n"),
              std::string::npos)
        << view;
}
