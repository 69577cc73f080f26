// Two copies of the real program on loopback: the host runs as a child process in its own working
// folder, the join runs in this process and types on its chat line with scripted keys through the
// real window procedure. The host writes what it shows and the typing markers it sees to its log;
// the test reads them there.
#include "tests/app/ProgramRun.h"
#include "tests/mission/ScriptedInput.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"

#include "app/framework/Application.h"
#include "app/program/Program.h"
#include "characters/body/Character.h"
#include "mission/MissionState.h"
#include "mission/input/ChatLine.h"
#include "mission/rules/Squad.h"
#include "multiplayer/GameNetwork.h"
#include "platform/os/Window.h"

#include <functional>
#include <string>

using namespace programrun;

namespace {

class ChatProgramTest : public testing::Test, public ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }

    static void Press(SDL_Scancode key)
    {
        SDL_Window* window = Program().window->GetSdlWindow();
        scriptedinput::PushKey(window, key, true);
        scriptedinput::PushKey(window, key, false);
        TurnMainLoop();
    }

    static void TypeWord(const std::string& word)
    {
        for (char letter : word)
            Press(letter == ' ' ? SDL_SCANCODE_SPACE : SDL_Scancode(SDL_SCANCODE_A + (letter - 'a')));
    }
};

TEST_F(ChatProgramTest, AClientsTypedLineReachesTheHostAndItsTeamLineStaysInItsTeam)
{
    RunFolder hostFolder{true}, alphaFolder{true};
    std::unique_ptr<ProgramRun> host;
    const std::string portText = StartHostCopy(hostFolder, "Maps/Demo/Demo.mis", host);
    ASSERT_FALSE(portText.empty());

    StartHere(alphaFolder, "-c 127.0.0.1 -port " + portText + " -name Alpha -skipmenu -straightin");
    MissionState* mission = MissionState::Instance();
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->roster.controlledCharacter != nullptr; })) << ReadFile("q3D.log");
    ChatLine& line = ChatLine::Instance();
    const unsigned own = unsigned(std::uint16_t(mission->roster.controlledCharacter->GetID()));
    const std::string starts = "<Network> Character " + std::to_string(own) + " starts typing";
    const std::string stops = "<Network> Character " + std::to_string(own) + " stops typing";

    // The chat key ("'" as the options bind it) opens the line; the host sees Alpha typing.
    Press(SDL_SCANCODE_APOSTROPHE);
    ASSERT_TRUE(line.IsOpen());
    ASSERT_TRUE(TurnMainLoopUntil([&] { return host->CountInLog(starts) == 1; })) << host->Log();
    TypeWord("hello all");
    EXPECT_STREQ(line.GetText(), "hello all");
    Press(SDL_SCANCODE_RETURN);
    EXPECT_FALSE(line.IsOpen());
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return host->CountInLog("<Network> Chat: Alpha: hello all") == 1 && host->CountInLog(stops) == 1;
    })) << host->Log();
    // Alpha sees his own line as the host sent it back.
    ASSERT_TRUE(TurnMainLoopUntil([&] { return CountInLogHere("<Network> Chat: Alpha: hello all") == 1; }))
        << ReadFile("q3D.log");

    // Escape drops a line half typed: the marker goes, nothing is sent.
    Press(SDL_SCANCODE_APOSTROPHE);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return host->CountInLog(starts) == 2; })) << host->Log();
    TypeWord("oops");
    Press(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(line.IsOpen());
    ASSERT_TRUE(TurnMainLoopUntil([&] { return host->CountInLog(stops) == 2; })) << host->Log();

    // A team line goes only to the players of the line's team. Alpha calls himself team 7, which
    // nobody plays in on the host: the host, in another team, never shows it.
    mission->roster.localTeam = 7;
    Press(SDL_SCANCODE_SEMICOLON);
    EXPECT_EQ(line.GetTarget(), 7);
    EXPECT_EQ(line.GetColour(), ChatLine::TeamColour);
    TypeWord("flank left");
    Press(SDL_SCANCODE_RETURN);
    EXPECT_FALSE(line.IsOpen());
    // One more line to everybody after it: once the host shows that, the team line would have come.
    Press(SDL_SCANCODE_APOSTROPHE);
    TypeWord("done");
    Press(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return host->CountInLog("<Network> Chat: Alpha: done") == 1; })) << host->Log();
    EXPECT_EQ(host->CountInLog("flank left"), 0) << host->Log();
    EXPECT_EQ(CountInLogHere("flank left"), 0) << "Alpha plays in team 7 only on his own screen";

    host->Signal(SIGTERM);
    const RunResult result = host->Finish();
    EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
}

} // namespace
