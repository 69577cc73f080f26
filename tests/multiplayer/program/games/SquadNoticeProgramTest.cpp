// A join tells its host of every squad it makes, through the real program on loopback: the host
// here, two joins as child processes. When the second join comes in, the first makes the
// newcomer's squad and the host hears of it from him.
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"
#include "tests/multiplayer/program/ProgramMaps.h"

#include "app/program/Program.h"

#include <signal.h>

#include <string>

using namespace programrun;

namespace {

class SquadNoticeProgramTest : public testing::Test, public ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }
};

TEST_F(SquadNoticeProgramTest, AJoinTellsItsHostOfTheSquadItMakesForANewcomer)
{
    RunFolder hostFolder{true}, alphaFolder{true}, bravoFolder{true};
    ASSERT_NO_FATAL_FAILURE(HostHere(hostFolder, std::string("-s 8 -port 0 -name Host -skipmenu -straightin -map ") + ArenaMap));
    std::unique_ptr<ProgramRun> alpha, bravo;
    ASSERT_NO_FATAL_FAILURE(JoinHere(alpha, alphaFolder, "Alpha", 2));
    const std::string alphaTold = "<Network/Server> Player 1 has loaded or made a squad";
    // Alpha has told of his load and of the two squads he made, the host's and his own.
    ASSERT_TRUE(TurnMainLoopUntil([&] { return CountInLogHere(alphaTold) >= 3; })) << ReadFile("q3D.log");
    for (int i = 0; i < 10; ++i)
        TurnMainLoop();
    const int toldBefore = CountInLogHere(alphaTold);

    ASSERT_NO_FATAL_FAILURE(JoinHere(bravo, bravoFolder, "Bravo", 3, [&] { return SquadsArrived(*alpha, 3); }));
    ASSERT_TRUE(TurnMainLoopUntil([&] { return CountInLogHere(alphaTold) == toldBefore + 1; }))
        << "host:\n" << ReadFile("q3D.log") << "\nAlpha:\n" << alpha->Log();
    // Bravo, too, told of his.
    EXPECT_TRUE(TurnMainLoopUntil([&] { return CountInLogHere("<Network/Server> Player 2 has loaded or made a squad") >= 3; }))
        << ReadFile("q3D.log");

    for (ProgramRun* run : {alpha.get(), bravo.get()})
        run->Signal(SIGTERM);
    for (ProgramRun* run : {alpha.get(), bravo.get()}) {
        const RunResult result = run->Finish();
        EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
    }
}

} // namespace
