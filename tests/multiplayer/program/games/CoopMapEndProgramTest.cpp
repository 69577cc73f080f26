// The end of a cooperative map on the real program hosting the cooperative mission in the test's
// process: the enemies that were fighting the host's soldier stop when the map ends, so that they
// do not fight on through the intermission, and the level's alarm goes quiet.
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"

#include "characters/ai/Soldier.h"
#include "characters/body/Character.h"
#include "mission/MissionState.h"
#include "mission/modes/GameMode.h"
#include "mission/rules/Squad.h"

#include <cmath>
#include <string>
#include <vector>

using namespace programrun;

namespace {

class CoopMapEndProgramTest : public testing::Test, public ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }

    // The map's enemies: its soldiers and dogs (every one a soldier underneath).
    static std::vector<Soldier*> MapEnemies()
    {
        std::vector<Soldier*> enemies;
        for (Character* character : MissionState::Instance()->level.characters)
            if (auto* soldier = dynamic_cast<Soldier*>(character); soldier && soldier->kind == Character::EnemyKind)
                enemies.push_back(soldier);
        return enemies;
    }

    // What each enemy is doing, for a test that fails before the map ends.
    static std::string Describe(const std::vector<Soldier*>& enemies, const Character* soldier)
    {
        std::string text;
        for (const Soldier* enemy : enemies)
            text += "enemy of team " + std::to_string(enemy->team) + ": alerted " + std::to_string(enemy->alerted) +
                    ", target " + std::to_string(enemy->target.target != nullptr) + ", state " +
                    std::to_string(enemy->state) + ", " +
                    std::to_string(std::sqrt(enemy->position.DistanceSquared(soldier->position))) + " units away\n";
        return text + "the soldier of team " + std::to_string(soldier->team) + " has health " +
               std::to_string(soldier->health);
    }

    // The soldier stands 30 units before the enemy, facing him.
    static void PlaceBefore(Character* soldier, const Character* enemy)
    {
        Vector3 ahead(enemy->rotation.m[6], 0.0f, enemy->rotation.m[8]);
        if (ahead.LengthSquared() == 0.0f)
            ahead = Vector3(0.0f, 0.0f, 1.0f);
        ahead.Normalize();
        const Vector3 at = enemy->position + ahead * 30.0f;
        MissionState* mission = MissionState::Instance();
        const float ground = mission->GetGroundHeight(Vector3(at.x, at.y + 50.0f, at.z));
        soldier->SetPosition(at.x, ground + 4.0f, at.z);
        soldier->PlaceAt(at.x, ground + 4.0f, at.z);
        soldier->SetYaw(enemy->GetYaw() + 3.1415927f);
    }
};

} // namespace

TEST_F(CoopMapEndProgramTest, TheEnemiesFightingWhenTheMapEndsDropTheirTargetsAndTheAlarmIsCleared)
{
    RunFolder folder{true};
    ASSERT_NO_FATAL_FAILURE(HostHere(folder, "-s 8 -port 0 -name Host -gametype 1 -skipmenu -map Maps/MPCoop/mission.mis"));
    MissionState* mission = MissionState::Instance();
    ASSERT_NE(mission->gameMode, nullptr);
    ASSERT_EQ(mission->gameMode->GetType(), GameMode::CooperativeType);
    const std::vector<Soldier*> enemies = MapEnemies();
    ASSERT_FALSE(enemies.empty()) << ReadFile("q3D.log");

    injectedclock::Inject(mission, [] { return 1.0f / 30.0f; });
    // The host's soldier walks up to an enemy: the enemies notice him and take him on. His
    // squad goes to team 2 first: the map's enemies are team 1, which the squad came into here.
    Character* soldier = mission->roster.controlledCharacter;
    Squad* squad = mission->roster.localSquad;
    ASSERT_NE(squad, nullptr);
    mission->squads.SetTeam(2, squad, true, squad->playerSlot);
    ASSERT_EQ(soldier->team, 2);
    PlaceBefore(soldier, enemies.front());
    const auto fighting = [&] {
        for (Soldier* enemy : enemies)
            if (enemy->alerted && enemy->target.target)
                return mission->level.lastEnemyInCombat != nullptr;
        return false;
    };
    int turns = 0;
    ASSERT_TRUE(TurnMainLoopUntil([&] { return fighting() || ++turns > 900; }) && fighting())
        << "no enemy fought the host's soldier within " << turns << " turns\n" << Describe(enemies, soldier);
    EXPECT_GT(mission->level.lastEnemyInCombatValue, 0.0f);

    // The map ends: every enemy lets go of his target and is calm, and the alarm is cleared.
    mission->match.OnMapCycle();
    EXPECT_TRUE(mission->match.IsIntermission());
    for (Soldier* enemy : enemies) {
        EXPECT_EQ(enemy->target.target, nullptr) << "an enemy at (" << enemy->position.x << ", " << enemy->position.z
                                                 << ") keeps his target";
        EXPECT_FALSE(enemy->alerted);
    }
    EXPECT_EQ(mission->level.lastEnemyInCombat, nullptr);
    EXPECT_EQ(mission->level.lastEnemyInCombatValue, 0.0f);
    EXPECT_FALSE(mission->level.combatFlag);
}
