// The host's player behind his escape menu and in his paused game, with a client joined on the
// arena: his machine sends no movement of his while either is up, and sends again once he plays;
// he is told of his pause as the players are.
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramMaps.h"
#include "tests/multiplayer/program/games/MatchSteps.h"

#include "app/framework/Application.h"

#include <algorithm>
#include <functional>
#include <string>

using namespace programrun;

namespace {

class QuietMovementProgramTest : public matchsteps::MatchStepsTest {
protected:
    // Asks the player's machine to send his movement at once, then turns the main loop a while
    // (`eachTurn` before each turn); whether anything went.
    bool SentWhileTurning(Player& walker, int turns, const std::function<void()>& eachTurn = {})
    {
        const std::uint32_t before = walker.sentTime;
        walker.sendNow = 1;
        walker.sendPause = 0.0f;
        for (int i = 0; i < turns; ++i) {
            if (eachTurn)
                eachTurn();
            TurnMainLoop();
        }
        return walker.sentTime != before;
    }
};

TEST_F(QuietMovementProgramTest, NoMovementLeavesBehindTheEscapeMenuNorInAPausedGame)
{
    RunFolder hostFolder{true}, joinFolder{true};
    std::unique_ptr<ProgramRun> join;
    ASSERT_NO_FATAL_FAILURE(HostWithOneJoin(hostFolder, joinFolder, ArenaMap, join));
    MissionState* mission = Program().mission;
    auto* walker = dynamic_cast<Player*>(mission->roster.controlledCharacter);
    ASSERT_NE(walker, nullptr);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return SentWhileTurning(*walker, 1); })) << "he never sent his movement";

    // The escape menu over the running game, which runs on behind it.
    PressKeyHere(SDL_SCANCODE_ESCAPE);
    ASSERT_NE(CurrentScreen(), mission);
    const float clock = mission->match.GameClock();
    EXPECT_FALSE(SentWhileTurning(*walker, 30));
    EXPECT_GT(mission->match.GameClock(), clock) << "the game stood still behind the menu";
    PressKeyHere(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(CurrentScreen(), mission);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return SentWhileTurning(*walker, 1); }));

    // Paused while the screen still fades in, when the level's play goes on.
    PressKeyHere(SDL_SCANCODE_PAUSE);
    ASSERT_TRUE(mission->IsPaused());
    // The host hears of his pause as every player does.
    EXPECT_TRUE(TurnMainLoopUntil([] {
        const auto& notices = Application::Instance()->GetNotices();
        return std::any_of(notices.begin(), notices.end(),
                           [](const auto& notice) { return notice.text == "Game paused by server."; });
    }));
    EXPECT_FALSE(SentWhileTurning(*walker, 30, [&] { mission->hud.screenFade = 1.0f; }));
    EndJoin(join);
}

} // namespace
