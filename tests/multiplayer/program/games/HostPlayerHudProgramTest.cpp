// The host's own player is served as a player: he plays through his own client, so the help lists
// the player's commands beside the host's and the scoreboard keeps a player's margin; another
// player's soldier is labelled with that player's name, also as he falls.
#include "tests/multiplayer/program/ProgramMaps.h"
#include "tests/multiplayer/program/games/MatchSteps.h"

#include "mission/drawing/HudCommandHelp.h"
#include "mission/drawing/Scoreboard.h"
#include "mission/drawing/SoldierLabel.h"
#include "mission/session/MissionNetwork.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace programrun;

namespace {

class HostPlayerHudProgramTest : public matchsteps::MatchStepsTest {};

TEST_F(HostPlayerHudProgramTest, TheHostsPlayerIsServedAsAPlayerAndAnotherPlayersSoldierBearsHisName)
{
    RunFolder hostFolder{true}, joinFolder{true};
    ASSERT_NO_FATAL_FAILURE(HostHere(hostFolder, std::string("-s 8 -port 0 -name Host -skipmenu -straightin -map ") + ArenaMap));
    MissionState* mission = Program().mission;
    std::unique_ptr<ProgramRun> join;
    ASSERT_NO_FATAL_FAILURE(JoinHere(join, joinFolder, "Alpha", 2));

    ASSERT_TRUE(OwnClientConnected(mission->session.Role(), mission->links.network));
    std::vector<std::string> forms;
    for (const CommandHelpEntry& entry : HudCommandHelp::ShownEntries(true, OwnClientConnected(mission->session.Role(), mission->links.network)))
        forms.emplace_back(entry.form);
    for (const char* form : {"/team <1-8>", "/cyanide", "/nextmap{yes/no}", "/kickid <ID>", "/help"})
        EXPECT_NE(std::find(forms.begin(), forms.end(), form), forms.end()) << form;
    ScoreboardData board;
    board.hosting = true;
    board.connected = OwnClientConnected(mission->session.Role(), mission->links.network);
    EXPECT_EQ(Scoreboard::Bottom(300, 10, board), 270);

    const int alpha = OtherSlot();
    ASSERT_GE(alpha, 0);
    Player* soldier = LeaderOf(alpha);
    ASSERT_NE(soldier, nullptr);
    const std::string name = "Alpha (" + std::to_string(alpha) + ")";
    const SoldierLabels labels{*Application::Instance(), mission->level, mission->roster, mission->squads, mission->session};
    EXPECT_EQ(labels.Of(*soldier), name);
    // His death as the host takes it when his machine reports it.
    soldier->Die(false, -1, -1, "");
    EXPECT_EQ(labels.Of(*soldier), name + " (KIA)");

    EndJoin(join);
}

} // namespace
