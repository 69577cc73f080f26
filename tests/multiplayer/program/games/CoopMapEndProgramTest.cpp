// The cooperative mission on the real program hosting it in the test's process: the map's enemies
// fight the players' squads (on the cooperative game's team, and so any team a player can be on),
// and those fighting the host's soldier stop when the map ends, so that they do not fight on
// through the intermission, and the level's alarm goes quiet.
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

    MissionState* mission = nullptr; // the hosting program's mission, once it runs

    // The cooperative mission hosted here, its enemies made.
    void HostCooperativeGame()
    {
        ASSERT_NO_FATAL_FAILURE(HostHere(folder, "-s 8 -port 0 -name Host -gametype 1 -skipmenu -straightin -map Maps/MPCoop/mission.mis"));
        mission = MissionState::Instance();
        ASSERT_NE(mission->gameMode, nullptr);
        ASSERT_EQ(mission->gameMode->GetType(), GameMode::CooperativeType);
        ASSERT_FALSE(MapEnemies().empty()) << programrun::ReadFile("q3D.log");
    }

    // The map's enemies: its soldiers and dogs (every one a soldier underneath).
    std::vector<Soldier*> MapEnemies() const
    {
        std::vector<Soldier*> enemies;
        for (Character* character : mission->level.characters)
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

    programrun::RunFolder folder{true};

    // The soldier stands 30 units before the enemy, facing him.
    void PlaceBefore(Character* soldier, const Character* enemy) const
    {
        Vector3 ahead(enemy->rotation.m[6], 0.0f, enemy->rotation.m[8]);
        if (ahead.LengthSquared() == 0.0f)
            ahead = Vector3(0.0f, 0.0f, 1.0f);
        ahead.Normalize();
        const Vector3 at = enemy->position + ahead * 30.0f;
        const float ground = mission->GetGroundHeight(Vector3(at.x, at.y + 50.0f, at.z));
        soldier->SetPosition(at.x, ground + 4.0f, at.z);
        soldier->PlaceAt(at.x, ground + 4.0f, at.z);
        soldier->SetYaw(enemy->GetYaw() + 3.1415927f);
    }
};

} // namespace

TEST_F(CoopMapEndProgramTest, AnEnemyWhoSeesAPlayerShootsHimAndHisHealthFalls)
{
    ASSERT_NO_FATAL_FAILURE(HostCooperativeGame());
    const std::vector<Soldier*> enemies = MapEnemies();
    Character* soldier = mission->roster.controlledCharacter;
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->team, 1) << "the cooperative game's team";
    for (const Soldier* enemy : enemies)
        EXPECT_TRUE(mission->AreHostile(const_cast<Soldier*>(enemy), soldier) && mission->AreHostile(soldier, const_cast<Soldier*>(enemy)));

    injectedclock::Inject(mission, [] { return 1.0f / 30.0f; });
    const int health = soldier->health;
    PlaceBefore(soldier, enemies.front());
    bool aimedAt = false;
    int turns = 0;
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        for (const Soldier* enemy : enemies)
            aimedAt = aimedAt || enemy->target.target == soldier;
        return soldier->health < health || ++turns > 1800;
    }) && soldier->health < health)
        << "no enemy hurt the host's soldier within " << turns << " turns\n" << Describe(enemies, soldier);
    EXPECT_TRUE(aimedAt) << Describe(enemies, soldier);
    // No enemy took another for his target.
    for (const Soldier* enemy : enemies) {
        const auto* target = dynamic_cast<const Character*>(enemy->target.target);
        EXPECT_FALSE(target && target->kind == Character::EnemyKind) << Describe(enemies, soldier);
    }
}

TEST_F(CoopMapEndProgramTest, TheEnemiesFightingWhenTheMapEndsDropTheirTargetsAndTheAlarmIsCleared)
{
    ASSERT_NO_FATAL_FAILURE(HostCooperativeGame());
    const std::vector<Soldier*> enemies = MapEnemies();

    injectedclock::Inject(mission, [] { return 1.0f / 30.0f; });
    // The host's soldier walks up to an enemy: the enemies notice him and take him on.
    Character* soldier = mission->roster.controlledCharacter;
    ASSERT_NE(soldier, nullptr);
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
