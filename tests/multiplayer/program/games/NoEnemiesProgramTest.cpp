// A cooperative game hosted with "-noenemies" between two copies of the real program on loopback:
// the host runs here, a join as a child process. Neither machine makes the mission's enemies,
// while the same mission hosted without the switch has them.
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"

#include "app/program/Program.h"
#include "characters/enemy/Enemy.h"
#include "mission/MissionState.h"
#include "mission/props/CharacterProps.h"
#include "multiplayer/GameNetwork.h"

#include <string>

using namespace programrun;

namespace {

constexpr const char* kNoEnemiesLine = "No enemies: the host's settings leave the map's";

class NoEnemiesProgramTest : public testing::Test, public ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }

    static int Enemies()
    {
        int count = 0;
        for (Character* character : MissionState::Instance()->level.characters)
            count += dynamic_cast<Enemy*>(character) != nullptr;
        return count;
    }

    // The host here on the cooperative mission, once its player's squad is made.
    void Host(const RunFolder& folder, const std::string& extra)
    {
        StartHere(folder, "-s 8 -port 0 -name Host -gametype 1 -skipmenu -straightin -map Maps/MPCoop/mission.mis" + extra);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(TurnMainLoopUntil([] { return MissionState::Instance()->roster.controlledCharacter != nullptr; }))
            << ReadFile("q3D.log");
    }
};

TEST_F(NoEnemiesProgramTest, TheHostsSwitchKeepsTheEnemiesOffEveryMachine)
{
    {
        RunFolder plain{true};
        Host(plain, "");
        EXPECT_GT(Enemies(), 0) << "the mission has enemies to leave out";
        EXPECT_EQ(ReadFile("q3D.log").find(kNoEnemiesLine), std::string::npos);
        EndCopyHere();
    }

    RunFolder hostFolder{true}, joinFolder{true};
    Host(hostFolder, " -noenemies");
    EXPECT_GT(CharacterPropList().GetCount(), 0);
    EXPECT_EQ(Enemies(), 0);
    EXPECT_NE(ReadFile("q3D.log").find(kNoEnemiesLine), std::string::npos) << ReadFile("q3D.log");

    const std::string port = std::to_string(Program().network->Server().GetPort());
    auto join = StartCopy(joinFolder, {"-c", "127.0.0.1", "-port", port, "-name", "Alpha", "-skipmenu", "-straightin"});
    // The join's level is made once its squad and the host's have arrived.
    ASSERT_TRUE(TurnMainLoopUntil([&] { return PlayerSquads() == 2 && SquadsArrived(*join, 2); }))
        << "host:\n" << ReadFile("q3D.log") << "\njoin:\n" << join->Log();
    EXPECT_NE(join->Log().find(kNoEnemiesLine), std::string::npos) << join->Log();
    EXPECT_EQ(Enemies(), 0);
    join->Signal(SIGTERM);
    const RunResult result = join->Finish();
    EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
}

} // namespace
