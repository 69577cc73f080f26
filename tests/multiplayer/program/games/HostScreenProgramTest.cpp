// A game hosted through the Host Game screen of the real program, as a player does it: started
// with "-s", the host's player picks the rules and a map with the mouse, starts, reads the
// briefing, fits out and enters the map; a second copy joins from the command line. Both end up
// in the same running map, each with the other's squad, and each names the other's soldiers over
// their heads.
#include "app/program/ScreenTable.h"
#include "tests/app/ProgramRun.h"
#include "tests/mission/ScriptedInput.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"
#include "tests/multiplayer/program/ProgramMaps.h"

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "app/framework/TextLabel.h"
#include "app/framework/Widget.h"
#include "app/program/Program.h"
#include "menus/flow/PlayerConfig.h"
#include "menus/host/HostGame.h"
#include "mission/MissionState.h"
#include "mission/drawing/NamesOverHeads.h"
#include "mission/views/MissionView.h"
#include "multiplayer/GameNetwork.h"
#include "multiplayer/NetworkServer.h"
#include "platform/os/Window.h"

#include <SDL.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using namespace programrun;

namespace {

class HostScreenProgramTest : public testing::Test, public ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }


    static ServerSettings Published()
    {
        ServerSettings settings;
        NetworkServer::GetServerSettings(&settings);
        return settings;
    }

    // The names over heads the host's drawing has now (it draws those in view of its camera).
    static std::vector<std::string> NamesShown()
    {
        std::vector<std::string> texts;
        const MissionState& mission = *Program().mission;
        for (const NameOverHead& name : CollectNamesOverHeads({mission.level, mission.roster, mission.session, mission.hud}))
            texts.push_back(name.text);
        return texts;
    }

    // The lines of a view naming the player squads.
    static std::vector<std::string> SquadLines(const std::string& view)
    {
        std::vector<std::string> lines;
        std::istringstream text(view);
        for (std::string line; std::getline(text, line);)
            if (line.rfind("squad ", 0) == 0)
                lines.push_back(line);
        return lines;
    }
};

TEST_F(HostScreenProgramTest, HostedThroughTheScreenAJoinPlaysTheSameMap)
{
    RunFolder hostFolder{true}, guestFolder{true};
    StartHere(hostFolder, "-w 800 -h 600 -s 8 -port 0 -name Host");
    HostGame* host = Screens().Get<HostGame>();
    ASSERT_EQ(CurrentScreen(), host) << ReadFile("q3D.log");
    Options::Instance()->SetOption(Options::ShowNamesOverHeads, 1);

    // The rules: a cooperative game, its respawn time stepped once.
    ASSERT_TRUE(ClickWidgetHere(host->GetGameTypeLabel()));
    ASSERT_EQ(host->GetGameType(), 1);
    const std::string respawnBefore = host->GetRuleLabel(HostRules::RespawnTime)->GetText();
    ASSERT_TRUE(ClickWidgetHere(host->GetRuleLabel(HostRules::RespawnTime)));
    EXPECT_NE(host->GetRuleLabel(HostRules::RespawnTime)->GetText(), respawnBefore);
    EXPECT_EQ(Published().gameType, 1);

    // The map: the cooperative mission, picked in the map dialog.
    ASSERT_TRUE(ClickWidgetHere(host->GetButton(HostGame::Add)));
    ASSERT_TRUE(host->GetMapDialog().IsOpen());
    const auto& maps = host->GetMapDialog().Maps();
    int row = -1;
    for (int i = 0; i < int(maps.size()) && i < MapDialog::VisibleRows; ++i)
        if (maps[std::size_t(i)].path == CoopMission)
            row = i;
    ASSERT_GE(row, 0) << CoopMission << " is not offered";
    ASSERT_TRUE(ClickWidgetHere(host->GetDialogRow(row)));
    ASSERT_TRUE(ClickWidgetHere(host->GetButton(HostGame::DialogAdd)));
    ASSERT_EQ(host->GetPlaylistCount(), 1);

    // Start: a host from the command line passes the briefing at once; the player's fitting out,
    // then the map.
    ASSERT_TRUE(ClickWidgetHere(host->GetButton(HostGame::Continue)));
    ASSERT_EQ(CurrentScreen(), Screens().Get<PlayerConfig>()) << ReadFile("q3D.log");
    EXPECT_STREQ(Program().mission->MissionFile(), CoopMission);
    ASSERT_TRUE(ClickWidgetHere(Screens().Get<PlayerConfig>()->GetAcceptButton()));
    MissionState* mission = Program().mission;
    ASSERT_TRUE(TurnMainLoopUntil([&] { return CurrentScreen() == mission && mission->roster.controlledCharacter; }))
        << ReadFile("q3D.log");
    EXPECT_EQ(mission->Role(), NetworkRole::Host);
    EXPECT_EQ(Published().respawnTime, host->GetConfig().rules[1].respawnTime * 1000);

    // The join, from the command line, into the running map.
    const std::string port = std::to_string(Program().network->Server().GetPort());
    auto guest = StartCopy(guestFolder, {"-c", "127.0.0.1", "-port", port, "-name", "Guest", "-skipmenu", "-straightin",
                                         "-viewfile", "view.txt"});
    ASSERT_TRUE(TurnMainLoopUntil([&] { return PlayerSquads() == 2 && SquadsArrived(*guest, 2); }))
        << "host:\n" << ReadFile("q3D.log") << "\nGuest:\n" << guest->Log();

    // The squads start side by side: the host names the guest's soldiers over their heads.
    const std::vector<std::string> names = NamesShown();
    const auto guestNamed = [](const std::string& name) { return name.rfind("Guest (", 0) == 0; };
    EXPECT_NE(std::find_if(names.begin(), names.end(), guestNamed), names.end()) << testing::PrintToString(names);

    // The guest, ended, tells what it saw: the same two player squads as the host.
    const std::string hostView = DescribeMissionView({mission->roster, mission->gameMode});
    guest->Signal(SIGTERM);
    const RunResult result = guest->Finish();
    EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
    const std::vector<std::string> hostSquads = SquadLines(hostView);
    EXPECT_EQ(hostSquads.size(), 2u) << hostView;
    EXPECT_EQ(SquadLines(ReadFile(guestFolder.path / "view.txt")), hostSquads) << result.log;
}

} // namespace
