// The menus of a network game between two copies of the real program on loopback. Before the
// mission the host (a server from the command line, which passes its briefing at once) sits on its
// fit-out and the join on its briefing: each names the connected players at its top left, and a
// line the host types reaches the join, which is still reading its briefing. During
// the game the escape menu offers Equip: the fit-out opens over the game, which runs on behind it,
// and the way back through the escape menu returns to the game still joined. Esc on the fit-out
// before the mission leads the host back through his briefing, the game still hosted. A change to another
// mission map goes through that mission's briefing and fit-out into it, the game still hosted.
#include "app/program/ScreenTable.h"
#include "tests/app/ProgramRun.h"
#include "tests/mission/ScriptedInput.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"
#include "tests/multiplayer/program/ProgramMaps.h"

#include "app/framework/Application.h"
#include "app/framework/TextLabel.h"
#include "app/framework/Widget.h"
#include "app/program/Program.h"
#include "menus/flow/EscMenu.h"
#include "menus/flow/PlayerConfig.h"
#include "menus/host/HostGame.h"
#include "mission/MissionState.h"
#include "mission/input/ChatLine.h"
#include "mission/rules/Squad.h"
#include "multiplayer/GameNetwork.h"
#include "platform/os/Window.h"

#include <SDL.h>

#include <algorithm>
#include <string>

using namespace programrun;

namespace {

class NetworkMenusProgramTest : public testing::Test, public ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }

    static void TypeWords(const std::string& words)
    {
        for (char letter : words)
            PressKeyHere(letter == ' ' ? SDL_SCANCODE_SPACE : SDL_Scancode(SDL_SCANCODE_A + (letter - 'a')));
    }

    // The host here, through the host screen and past the cooperative mission's briefing, on its fit-out.
    void HostToTheFitOut(const RunFolder& folder)
    {
        StartHere(folder, "-w 800 -h 600 -s 8 -port 0 -name Host");
        if (HasFatalFailure())
            return;
        HostGame* host = Screens().Get<HostGame>();
        ASSERT_EQ(CurrentScreen(), host) << ReadFile("q3D.log");
        ASSERT_TRUE(ClickWidgetHere(host->GetGameTypeLabel()));
        ASSERT_EQ(host->GetGameType(), 1);
        ASSERT_TRUE(ClickWidgetHere(host->GetButton(HostGame::Add)));
        const auto& maps = host->GetMapDialog().Maps();
        int row = -1;
        for (int i = 0; i < int(maps.size()) && i < MapDialog::VisibleRows; ++i)
            if (maps[std::size_t(i)].path == CoopMission)
                row = i;
        ASSERT_GE(row, 0) << CoopMission << " is not offered";
        ASSERT_TRUE(ClickWidgetHere(host->GetDialogRow(row)));
        ASSERT_TRUE(ClickWidgetHere(host->GetButton(HostGame::DialogAdd)));
        ASSERT_TRUE(ClickWidgetHere(host->GetButton(HostGame::Continue)));
        ASSERT_EQ(CurrentScreen(), Screens().Get<PlayerConfig>()) << ReadFile("q3D.log");
    }
};

TEST_F(NetworkMenusProgramTest, AJoinOnTheBriefingSeesThePlayersAndTheLineTheHostTypes)
{
    RunFolder hostFolder{true}, guestFolder{true};
    HostToTheFitOut(hostFolder);
    if (HasFatalFailure())
        return;
    PlayerConfig* fitOut = Screens().Get<PlayerConfig>();
    ASSERT_TRUE(TurnMainLoopUntil([&] { return !fitOut->GetConnectedPlayersShown().empty(); }));
    EXPECT_EQ(fitOut->GetConnectedPlayersShown(), "Connected Players: Host");

    // The join, through the waiting screen and the server's files, to its own briefing, where it
    // names both players.
    const std::string port = std::to_string(Program().network->Server().GetPort());
    auto guest = StartCopy(guestFolder, {"-c", "127.0.0.1", "-port", port, "-name", "Guest"});
    const std::string bothPlayers = "Connected Players: Host, Guest";
    ASSERT_TRUE(TurnMainLoopUntil([&] { return guest->CountInLog(bothPlayers) > 0; })) << guest->Log();
    ASSERT_TRUE(TurnMainLoopUntil([&] { return fitOut->GetConnectedPlayersShown() == bothPlayers; }))
        << fitOut->GetConnectedPlayersShown();

    // The host types on its fit-out's chat line (a host speaks as the server): Enter sends the
    // line and leaves the fit-out up.
    ChatLine& line = ChatLine::Instance();
    PressKeyHere(SDL_SCANCODE_APOSTROPHE);
    ASSERT_TRUE(line.IsOpen());
    TypeWords("ready when you are");
    PressKeyHere(SDL_SCANCODE_RETURN);
    EXPECT_FALSE(line.IsOpen());
    EXPECT_EQ(CurrentScreen(), fitOut);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return guest->CountInLog("<Network> Chat: Server: ready when you are") == 1; }))
        << guest->Log();
    // The host shows its own line over its fit-out too.
    const auto& shown = Application::Instance()->GetChatLines();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                            [](const Application::ChatLine& chat) { return chat.text == "Server: ready when you are"; }));
    // The join is still on its briefing: it has not gone on into the map.
    EXPECT_EQ(guest->CountInLog("Squad of player"), 0) << guest->Log();

    guest->Signal(SIGTERM);
    const RunResult result = guest->Finish();
    EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
}

TEST_F(NetworkMenusProgramTest, EscOnTheFitOutReturnsTheHostToHisBriefingStillHosting)
{
    RunFolder hostFolder{true};
    HostToTheFitOut(hostFolder);
    if (HasFatalFailure())
        return;
    // A server from the command line passes its briefing at once, so Esc leads back through it to
    // the fit-out: never to the main menu, and the game stays hosted.
    PlayerConfig* fitOut = Screens().Get<PlayerConfig>();
    for (int round = 0; round < 2; ++round) {
        PressKeyHere(SDL_SCANCODE_ESCAPE);
        ASSERT_EQ(CurrentScreen(), fitOut) << "round " << round << "\n" << ReadFile("q3D.log");
        EXPECT_TRUE(Program().network->IsServerActive()) << "round " << round;
        EXPECT_TRUE(Program().network->IsClientConnected()) << "round " << round;
        EXPECT_TRUE(Program().mission->IsNetworkGame()) << "round " << round;
    }
}

TEST_F(NetworkMenusProgramTest, EquipFromTheEscapeMenuFitsOutOverTheRunningGameAndGoesBackToIt)
{
    RunFolder hostFolder{true}, alphaFolder{true};
    std::unique_ptr<ProgramRun> host;
    const std::string portText = StartHostCopy(hostFolder, "Maps/Demo/Demo.mis", host);
    ASSERT_FALSE(portText.empty());

    StartHere(alphaFolder, "-w 800 -h 600 -c 127.0.0.1 -port " + portText + " -name Alpha -skipmenu -straightin");
    MissionState* mission = Program().mission;
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->roster.controlledCharacter != nullptr; })) << ReadFile("q3D.log");
    const Squad* ownSquad = mission->roster.localSquad;

    // Esc opens the escape menu, which offers Equip in a network game.
    PressKeyHere(SDL_SCANCODE_ESCAPE);
    EscMenu* menu = Screens().Get<EscMenu>();
    ASSERT_EQ(CurrentScreen(), menu);
    EXPECT_TRUE(menu->IsShown(EscMenu::Equip));
    EXPECT_FALSE(menu->IsShown(EscMenu::TryAgain));
    ASSERT_TRUE(ClickWidgetHere(menu->GetButton(EscMenu::Equip)));

    // The fit-out, over the game: it names both players and the game runs on behind it.
    PlayerConfig* fitOut = Screens().Get<PlayerConfig>();
    ASSERT_EQ(CurrentScreen(), fitOut) << ReadFile("q3D.log");
    EXPECT_TRUE(fitOut->IsOverRunningGame());
    ASSERT_TRUE(TurnMainLoopUntil([&] { return !fitOut->GetConnectedPlayersShown().empty(); }));
    EXPECT_EQ(fitOut->GetConnectedPlayersShown(), "Connected Players: Host, Alpha");
    const float clockBefore = mission->match.GameClock();
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->match.GameClock() > clockBefore + 0.5f; }))
        << "the game stood still behind the fit-out";

    // Back: Esc with a level loaded accepts the fit-out and returns to the escape menu, whose Esc
    // returns to the game, the player still in it with his squad.
    PressKeyHere(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(CurrentScreen(), menu) << ReadFile("q3D.log");
    PressKeyHere(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(CurrentScreen(), mission) << ReadFile("q3D.log");
    EXPECT_TRUE(Program().network->IsClientConnected());
    EXPECT_EQ(mission->roster.localSquad, ownSquad);
    ASSERT_NE(mission->roster.controlledCharacter, nullptr);
    const float clockBack = mission->match.GameClock();
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->match.GameClock() > clockBack + 0.5f; }));
    EXPECT_TRUE(Program().network->IsClientConnected());

    host->Signal(SIGTERM);
    const RunResult result = host->Finish();
    EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
}

TEST_F(NetworkMenusProgramTest, AChangeToAnotherMissionGoesThroughItsBriefingAndFitOutWithTheGameKept)
{
    RunFolder hostFolder{true};
    StartHere(hostFolder, "-w 800 -h 600 -s 8 -port 0 -name Host -gametype 1 -skipmenu -straightin -map " + std::string(CoopMission));
    MissionState* mission = Program().mission;
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->roster.controlledCharacter != nullptr; })) << ReadFile("q3D.log");

    // The host changes the map (as its map cycle or a vote does) to another mission: the level
    // goes, and the host passes the new mission's briefing (a server from the command line) to
    // its fit-out instead of landing on the main menu.
    const std::string next = "Maps/Demo/mission.mis";
    mission->match.ServerSendChangeMap(next.c_str());
    TurnMainLoop();
    PlayerConfig* fitOut = Screens().Get<PlayerConfig>();
    ASSERT_EQ(CurrentScreen(), fitOut) << ReadFile("q3D.log");
    EXPECT_EQ(std::string(mission->MissionFile()), next);
    EXPECT_EQ(mission->Role(), NetworkRole::Host);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return !fitOut->GetConnectedPlayersShown().empty(); }));
    EXPECT_EQ(fitOut->GetConnectedPlayersShown(), "Connected Players: Host");

    // The fit-out's Accept, and the host plays the new mission's map.
    PressKeyHere(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return CurrentScreen() == mission && mission->roster.controlledCharacter; }))
        << ReadFile("q3D.log");
    EXPECT_EQ(std::string(mission->MissionFile()), next);
    EXPECT_EQ(mission->Role(), NetworkRole::Host);
    EXPECT_TRUE(Program().network->IsServerActive());
}

} // namespace
