// A soldier the host brings back is put off whoever stands on his spawn point, and every copy
// learns where he stands; his next life starts from the same spawn point.
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramMaps.h"
#include "tests/multiplayer/program/games/MatchSteps.h"

#include <string>

using namespace programrun;

namespace {

class RespawnSpreadProgramTest : public matchsteps::MatchStepsTest {};

TEST_F(RespawnSpreadProgramTest, ASoldierBroughtBackStandsOffTheSoldierOnHisSpawnPoint)
{
    RunFolder hostFolder{true}, joinFolder{true};
    ASSERT_NO_FATAL_FAILURE(HostHere(hostFolder, std::string("-s 8 -port 0 -name Host -skipmenu -straightin -map ") + ArenaMap));
    MissionState* mission = Program().mission;
    std::unique_ptr<ProgramRun> join;
    ASSERT_NO_FATAL_FAILURE(JoinHere(join, joinFolder, "Alpha", 2));
    Player* soldier = LeaderOf(OtherSlot());
    ASSERT_NE(soldier, nullptr);
    // The join's count of squad arrivals before the respawn, so that the later wait needs a new
    // one.
    const int told = join->CountInLog("arrived with 1 members");

    soldier->Die(true, -1, -1, "");
    for (int i = 0; i < 30; ++i)
        TurnMainLoop();
    // After the death has had thirty turns, his last set position is taken as the spawn point he
    // comes back to.
    const Vector3 spawnPoint = soldier->lastSetPosition;
    Character* host = mission->roster.controlledCharacter;
    ASSERT_NE(host, nullptr);
    // The host stands three units above the spawn point, with the same x and z, so a respawn there
    // would put the two on one spot.
    host->PlaceAt(spawnPoint.x, spawnPoint.y + 3.0f, spawnPoint.z);
    ASSERT_TRUE(mission->squads.RespawnCharacter(soldier, true, true));
    const Vector3 apart = soldier->position - host->position;
    // Only x and z count, so he must stand at least three units off; for example 2 and 2 give 8,
    // which fails.
    EXPECT_GE(apart.x * apart.x + apart.z * apart.z, 9.0f) << "he came back on the host's soldier";
    // His recorded x and z stay on the spawn point, so his next life starts from it.
    EXPECT_EQ(soldier->lastSetPosition.x, spawnPoint.x);
    EXPECT_EQ(soldier->lastSetPosition.z, spawnPoint.z);
    EXPECT_TRUE(TurnMainLoopUntil([&] { return join->CountInLog("arrived with 1 members") > told; })) << join->Log();

    EndJoin(join);
}

} // namespace
