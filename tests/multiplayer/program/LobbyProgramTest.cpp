// The lobby between two copies of the real program on loopback: a host on its host game screen
// while a join waits for it on the waiting screen. A line typed on either screen reaches the other
// and shows on both (as chat lines over the screen, which the copy's log records as it shows
// them); the join greets once with the server's name and message as the host's settings hold
// them, and not again when the host renames its server.
#include "app/program/ScreenTable.h"
#include "tests/app/ProgramRun.h"
#include "tests/mission/ScriptedInput.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"

#include "app/framework/Application.h"
#include "app/framework/TextLabel.h"
#include "app/program/Program.h"
#include "menus/host/HostGame.h"
#include "menus/multiplayer/WaitingForHost.h"
#include "mission/input/ChatLine.h"
#include "multiplayer/GameNetwork.h"
#include "platform/os/Window.h"

#include <SDL.h>

#include <algorithm>
#include <regex>
#include <string>

using namespace programrun;

namespace {

class LobbyProgramTest : public testing::Test, public ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }

    static void TypeWords(const std::string& words)
    {
        for (char letter : words)
            PressKeyHere(letter == ' ' ? SDL_SCANCODE_SPACE : SDL_Scancode(SDL_SCANCODE_A + (letter - 'a')));
    }

    // The line typed here on the chat line the chat key opens, sent with Enter.
    static void Say(const std::string& words)
    {
        PressKeyHere(SDL_SCANCODE_APOSTROPHE);
        ASSERT_TRUE(ChatLine::Instance().IsOpen());
        TypeWords(words);
        PressKeyHere(SDL_SCANCODE_RETURN);
        EXPECT_FALSE(ChatLine::Instance().IsOpen());
    }

    // Whether this copy shows the chat line over its screen, drawn inside the window.
    static bool ShowsChat(const std::string& text)
    {
        const auto& shown = Application::Instance()->GetChatLines();
        return std::any_of(shown.begin(), shown.end(), [&](const Application::ChatLine& chat) {
            return chat.text == text && chat.y > 0 && chat.y < Program().device->GetTargetHeight();
        });
    }
};

TEST_F(LobbyProgramTest, TheHostsLineShowsOnItsScreenAndTheJoinsAndTheJoinGreetsWithTheSettings)
{
    RunFolder hostFolder{true}, guestFolder{true};
    StartHere(hostFolder, "-w 800 -h 600 -s 8 -port 0 -name Host");
    HostGame* host = Screens().Get<HostGame>();
    ASSERT_EQ(CurrentScreen(), host) << ReadFile("q3D.log");

    const std::string port = std::to_string(Program().network->Server().GetPort());
    auto guest = StartCopy(guestFolder, {"-c", "127.0.0.1", "-port", port, "-name", "Guest"});
    // The host's server has no name and no message yet: the join greets with them as they are.
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return guest->CountInLog("Waiting for the host: server \"\", message \"\"") == 1;
    })) << guest->Log();

    Say("hello all");
    EXPECT_EQ(CurrentScreen(), host);
    TurnMainLoop();
    EXPECT_TRUE(ShowsChat("Server: hello all"));
    ASSERT_TRUE(TurnMainLoopUntil([&] { return guest->CountInLog("<Network> Chat: Server: hello all") == 1; }))
        << guest->Log();

    // The host names its server: the waiting join takes the new settings and greets no more.
    ASSERT_TRUE(ClickWidgetHere(host->GetNameLabel()));
    TypeWords("alpha");
    PressKeyHere(SDL_SCANCODE_RETURN);
    EXPECT_EQ(CurrentScreen(), host);
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return guest->CountInLog("Network client: server settings received (event 24)") >= 1 &&
               guest->Log().find("server \"alpha\"") != std::string::npos;
    })) << guest->Log();
    for (int i = 0; i < 10; ++i)
        TurnMainLoop();
    EXPECT_EQ(guest->CountInLog("Waiting for the host"), 1) << guest->Log();

    guest->Signal(SIGTERM);
    const RunResult result = guest->Finish();
    EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
}

TEST_F(LobbyProgramTest, TheJoinsLineShowsOnItsWaitingScreenAndReachesTheHost)
{
    RunFolder hostFolder{true}, guestFolder{true};
    auto host = StartCopy(hostFolder, {"-w", "800", "-h", "600", "-s", "8", "-port", "0", "-name", "Host"});
    ASSERT_TRUE(host->WaitForLog("Network server: listening on UDP port ")) << host->Log();
    std::smatch port;
    const std::string hostLog = host->Log();
    ASSERT_TRUE(std::regex_search(hostLog, port, std::regex("listening on UDP port ([0-9]+)"))) << hostLog;

    StartHere(guestFolder, "-w 800 -h 600 -c 127.0.0.1 -port " + port[1].str() + " -name Guest");
    ASSERT_EQ(CurrentScreen(), Screens().Get<WaitingForHost>()) << ReadFile("q3D.log");
    EXPECT_STREQ(Application::Instance()->GetCenterMessage(), "\n\n");

    Say("hi there");
    EXPECT_EQ(CurrentScreen(), Screens().Get<WaitingForHost>());
    ASSERT_TRUE(TurnMainLoopUntil([&] { return host->CountInLog("<Network> Chat: Guest: hi there") == 1; }))
        << host->Log();
    // The join's own line comes back from the host and shows over its waiting screen.
    ASSERT_TRUE(TurnMainLoopUntil([] { return ShowsChat("Guest: hi there"); })) << ReadFile("q3D.log");
    EXPECT_EQ(CurrentScreen(), Screens().Get<WaitingForHost>());

    host->Signal(SIGTERM);
    const RunResult result = host->Finish();
    EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
}

} // namespace
