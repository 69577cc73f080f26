// A guest who enters the host's map before the host's own game runs, through the real program on
// loopback: the host (in this process) picks the map on the Host Game screen and goes to its
// fit-out; the guest, a child process, enters the map at once and asks for the running game, which
// the host cannot give yet. The host then accepts its fit-out: its start orders the players to the
// map the guest plays already (a restart of the match on it), and the guest's next request brings
// the running game. The guest keeps the soldier the host makes for him: the order that came before
// the running game does not restart the match after it, so his squad is not thrown away and asked
// for again (which the host refuses, as his slot has one).
#include "app/program/ScreenTable.h"
#include "tests/app/ProgramRun.h"
#include "tests/mission/ScriptedInput.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"

#include "app/framework/TextLabel.h"
#include "app/framework/Widget.h"
#include "app/program/Program.h"
#include "characters/player/Player.h"
#include "menus/flow/PlayerConfig.h"
#include "menus/host/HostGame.h"
#include "mission/MissionState.h"
#include "mission/rules/Squad.h"
#include "multiplayer/GameNetwork.h"
#include "multiplayer/NetworkServer.h"

#include <SDL.h>

#include <string>

using namespace programrun;

namespace {

constexpr const char* JoinedMap = "Maps/Multiplayer/arena.mpb";

class JoinBeforeStartProgramTest : public testing::Test, public ProgramCopies {
protected:
    void TearDown() override
    {
        scriptedinput::ReleaseAllKeys();
        EndCopyHere();
    }

    // Walks the host's soldier forward until he is 4 units away and the guest has seen him start:
    // a step shorter than the pause between two movement records would reach the guest as one
    // standing record at the new place, with no start or stop to log. False when he did not walk.
    static bool WalkHost(ProgramRun& guest)
    {
        MissionState* mission = Program().mission;
        const Vector3 start = mission->roster.controlledCharacter->position;
        scriptedinput::PushKey(ProgramWindow(), SDL_SCANCODE_W, true);
        const bool walked = TurnMainLoopUntil([&] {
            return (mission->roster.controlledCharacter->position - start).Length() > 4.0f &&
                   (guest.CountInLog("<Network> Host starts moving at") >= 1 ||
                    guest.CountInLog("Asked the server for a squad") > 1 || guest.Ended());
        });
        scriptedinput::PushKey(ProgramWindow(), SDL_SCANCODE_W, false);
        for (int i = 0; i < 20; ++i)
            TurnMainLoop();
        return walked;
    }
};

TEST_F(JoinBeforeStartProgramTest, AGuestWhoEntersBeforeTheHostsGameRunsKeepsHisSoldier)
{
    RunFolder hostFolder{true}, guestFolder{true};
    // Both write the records they drop to their logs, which the test reads.
    StartHere(hostFolder, "-w 800 -h 600 -s 8 -port 0 -name Host -logdrops");
    HostGame* host = Screens().Get<HostGame>();
    ASSERT_EQ(CurrentScreen(), host) << ReadFile("q3D.log");

    // The guest waits in the host's lobby.
    const std::string port = std::to_string(Program().network->Server().GetPort());
    auto guest = StartCopy(guestFolder, {"-c", "127.0.0.1", "-port", port, "-name", "Guest", "-skipmenu", "-straightin",
                                         "-viewfile", "view.txt", "-logdrops"});
    ASSERT_TRUE(TurnMainLoopUntil([&] { return guest->CountInLog("Waiting for the host") >= 1; }))
        << "host:\n" << ReadFile("q3D.log") << "\nguest:\n" << guest->Log();

    // The host picks the arena and goes on to its fit-out.
    ASSERT_TRUE(ClickWidgetHere(host->GetButton(HostGame::Add)));
    ASSERT_TRUE(host->GetMapDialog().IsOpen());
    const auto& maps = host->GetMapDialog().Maps();
    int row = -1;
    for (int i = 0; i < int(maps.size()) && i < MapDialog::VisibleRows; ++i)
        if (maps[std::size_t(i)].path == JoinedMap)
            row = i;
    ASSERT_GE(row, 0) << JoinedMap << " is not offered";
    ASSERT_TRUE(ClickWidgetHere(host->GetDialogRow(row)));
    ASSERT_TRUE(ClickWidgetHere(host->GetButton(HostGame::DialogAdd)));
    ASSERT_TRUE(ClickWidgetHere(host->GetButton(HostGame::Continue)));
    ASSERT_EQ(CurrentScreen(), Screens().Get<PlayerConfig>()) << ReadFile("q3D.log");

    // The guest has entered the map and asked for the running game, which does not run yet.
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return guest->CountInLog("Asked the server for the running game") >= 1 &&
               ReadFile("q3D.log").find("Server dropped record 94: no level runs") != std::string::npos;
    })) << "host:\n" << ReadFile("q3D.log") << "\nguest:\n" << guest->Log();

    // The host starts its game: both play the arena, each with his own squad.
    ASSERT_TRUE(ClickWidgetHere(Screens().Get<PlayerConfig>()->GetAcceptButton()));
    MissionState* mission = Program().mission;
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return CurrentScreen() == mission && mission->roster.controlledCharacter && PlayerSquads() == 2 &&
               SquadsArrived(*guest, 2);
    })) << "host:\n" << ReadFile("q3D.log") << "\nguest:\n" << guest->Log();
    EXPECT_EQ(guest->CountInLog("The server changes the map to " + std::string(JoinedMap)), 1) << guest->Log();

    // The host walks; once the guest has seen him stop, the guest's frames have gone on well past
    // the running game's load (a guest who lost his squad has asked for one again by then).
    ASSERT_TRUE(WalkHost(*guest)) << "the host's soldier did not walk or the guest did not see him start\nhost:\n"
                                  << ReadFile("q3D.log") << "\nguest:\n" << guest->Log();
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return guest->CountInLog("<Network> Host stops at") >= 1 || guest->CountInLog("Asked the server for a squad") > 1 ||
               guest->Ended();
    })) << "host:\n" << ReadFile("q3D.log") << "\nguest:\n" << guest->Log();
    if (guest->Ended()) {
        const RunResult ended = guest->Finish();
        FAIL() << "the guest ended (status " << ended.status << ") before he saw the host stop:\n"
               << ended.errorOutput << "\nguest:\n" << ended.log << "\nhost:\n" << ReadFile("q3D.log");
    }

    // The guest asked for his squad once and kept it; the host made it once and never refused him.
    EXPECT_EQ(guest->CountInLog("Asked the server for a squad"), 1) << guest->Log();
    // The guest's level comes with the running game: what the host said of its objects before
    // that found none and was dropped, harmlessly. A movement record may come between the running
    // game's load and the host's squad that follows it: that one finds no character and is
    // dropped, harmlessly too (the next one places him). Any other drop is a fault.
    const std::string guestLog = guest->Log();
    const std::size_t loaded = guestLog.find("Loaded the running game from the server");
    ASSERT_NE(loaded, std::string::npos) << guestLog;
    const auto countAfterLoad = [&](const std::string& text) {
        int count = 0;
        for (std::size_t at = guestLog.find(text, loaded); at != std::string::npos; at = guestLog.find(text, at + 1))
            ++count;
        return count;
    };
    const int movementDrops = countAfterLoad("Client dropped record 50: its character is missing") +
                              countAfterLoad("Client dropped record 68: its character is missing");
    EXPECT_EQ(countAfterLoad("Client dropped record"), movementDrops) << guestLog;
    const std::string hostLog = ReadFile("q3D.log");
    EXPECT_EQ(hostLog.find("the slot has a squad already"), std::string::npos) << hostLog;
    // The guest told the host each time his level was loaded; he never restarted the match.
    EXPECT_NE(hostLog.find("<Network/Server> Player 1 has loaded"), std::string::npos) << hostLog;
    EXPECT_EQ(guest->CountInLog("The match restarts from the automatic save"), 0) << guest->Log();
    EXPECT_EQ(PlayerSquads(), 2);

    // The guest, ended, tells what he saw: his own soldier, alive, besides the host's.
    guest->Signal(SIGTERM);
    const RunResult result = guest->Finish();
    EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
    const std::string view = ReadFile(guestFolder.path / "view.txt");
    EXPECT_NE(view.find("squad 1 "), std::string::npos) << view << "\n" << result.log;
    EXPECT_NE(view.find("soldier 1.0 at"), std::string::npos) << view;
    EXPECT_EQ(view.find("health 0\n"), std::string::npos) << view;
}

} // namespace
