// A client's scores are the host's, however the host's score table (99, sent after the host's loop
// whenever it changed) and the record of the flag play that changed it cross on the way. The host
// scores what its own player does with a flag as it happens and tells the others through its own
// client, whose record its server passes on when its loop next finds it: on a loaded machine after
// the table. A carrier's death is passed on before any table that holds it, but the flag falls from
// his hands in each machine's next frame, which may come after that table. A game of capture the
// flag on the demo's flags map hosted in this process: each play is made once by the host, then
// again on a client that gets the host's table before, between and after the record and its frame.
#include "tests/mission/MissionFixture.h"
#include "tests/multiplayer/HandlerRecords.h"

#include "characters/player/Player.h"
#include "mission/MissionState.h"
#include "mission/modes/CaptureFlag.h"
#include "mission/modes/CaptureFlagGameMode.h"
#include "mission/modes/GameRules.h"
#include "mission/rules/Squad.h"
#include "mission/rules/SquadSetup.h"
#include "multiplayer/GameNetwork.h"
#include "protocol/CombatRecords.h"
#include "protocol/SessionRecords.h"
#include "protocol/WorldRecords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using handlertest::RecordBytes;
using handlertest::RemoteBytes;

class TwoTeamFlagRules : public GameRulesSource {
public:
    GameRules Rules() override
    {
        GameRules rules;
        rules.gameType = 0;
        rules.teamCount = 2;
        return rules;
    }
};

// What one machine holds of the game after a play: the scores of the two players and their teams,
// and where the flag of team 2 is.
struct SeenGame {
    RecordBytes table;
    std::string text;
    bool operator==(const SeenGame& other) const { return table == other.table && text == other.text; }
};

void PrintTo(const SeenGame& seen, std::ostream* out) { *out << seen.text; }

class FlagScoreOrderTest : public DemoMissionTest {
protected:
    static constexpr std::uint16_t kRaiderSlot = 0;

    void SetUp() override
    {
        DemoMissionTest::SetUp();
        mission = Mission();
        mission->match.SetGameRules(&rules);
        mission->session.SetRole(NetworkRole::Host);
        std::snprintf(mission->session.missionFile, sizeof mission->session.missionFile, "%s",
                      "Maps/Multiplayer/flags.mpb");
        mission->BeginLevel();
        ASSERT_TRUE(mission->IsLevelLoaded()) << Log();
        mode = dynamic_cast<CaptureFlagGameMode*>(mission->gameMode.get());
        ASSERT_NE(mode, nullptr);
        for (const auto& flag : mode->Flags())
            (flag->Team() == 1 ? north : south) = flag.get();
        ASSERT_TRUE(north && south && north->Team() == 1 && south->Team() == 2);
        raider = AddOneSoldierSquad(kRaiderSlot, 1, false, true);
        defender = AddOneSoldierSquad(1, 2, false, true);
        ASSERT_TRUE(raider && defender);
        // The program's client loop with every handler it registers, the score table's among them.
        network = std::make_unique<GameNetwork>(mission->SessionParts(), *Application::Instance(), *Options::Instance());
    }

    void TearDown() override
    {
        network.reset();
        if (mission->IsLevelPresent())
            mission->UnloadLevel();
        mission->session.SetRole(NetworkRole::SinglePlayer);
        mission->match.SetGameRules(nullptr);
        DemoMissionTest::TearDown();
    }

    // Both soldiers alive at their starts and every flag at home.
    void Restart()
    {
        for (Player* soldier : {raider, defender})
            soldier->health = 100;
        for (const auto& flag : mode->Flags())
            flag->ReturnHome();
        raider->position = north->Home() + Vector3(30.0f, 0.0f, 0.0f);
        defender->position = south->Home() + Vector3(30.0f, 0.0f, 0.0f);
    }

    // The raider takes the flag of team 2 where it stands at home.
    void RaiderTakesTheFlag()
    {
        raider->position = south->Home();
        ASSERT_TRUE(mission->squads.PickUpFlag(south->Item(), raider, false));
    }

    static testing::AssertionResult Handled(const protocol::DispatchResult& result)
    {
        if (result.outcome == protocol::Outcome::Handled)
            return testing::AssertionSuccess();
        std::ostringstream why;
        protocol::PrintTo(result, &why);
        return testing::AssertionFailure() << why.str();
    }

    testing::AssertionResult ToClientLoop(RecordBytes bytes)
    {
        return Handled(network->ClientDispatcher().Dispatch(bytes.data(), bytes.size()));
    }

    // A player's record as the host's loop takes it from his slot.
    testing::AssertionResult ToHostLoop(RecordBytes bytes, std::uint16_t slot)
    {
        return Handled(network->ServerDispatcher().Dispatch(bytes.data(), bytes.size(), slot));
    }

    // The raider killed by the defender, with no weapon named.
    protocol::DeathRecord Death() const
    {
        protocol::DeathRecord record;
        record.victim = std::uint16_t(raider->GetID());
        record.killer = std::uint16_t(defender->GetID());
        return record;
    }

    RecordBytes TableRecord(const RecordBytes& table) const
    {
        RecordBytes record{protocol::ScoreTable};
        record.insert(record.end(), table.begin(), table.end());
        return record;
    }

    RecordBytes Table() const
    {
        const std::uint8_t* table = mission->roster.scoreTable;
        return RecordBytes(table, table + sizeof mission->roster.scoreTable);
    }

    SeenGame Now() const
    {
        const MissionRoster& roster = mission->roster;
        std::string text;
        for (int slot : {0, 1})
            text += "player " + std::to_string(slot) + ": score " + std::to_string(roster.GetScore(slot)) + " deaths " +
                    std::to_string(roster.GetDeaths(slot)) + " kills " + std::to_string(roster.GetKills(slot)) + "; ";
        for (int team : {1, 2})
            text += "team " + std::to_string(team) + ": " + std::to_string(roster.GetTeamScore(team)) + "; ";
        text += south->Carrier() ? "flag carried" : south->IsAtHome() ? "flag at home" : "flag lying";
        return {Table(), text};
    }

    TwoTeamFlagRules rules;
    MissionState* mission = nullptr;
    CaptureFlagGameMode* mode = nullptr;
    CaptureFlag* north = nullptr;
    CaptureFlag* south = nullptr;
    Player* raider = nullptr;
    Player* defender = nullptr;
    std::unique_ptr<GameNetwork> network;
};

} // namespace

TEST_F(FlagScoreOrderTest, AClientHasTheHostsScoresWhereverTheTableComesAmongAPlaysRecordAndItsFrame)
{
    struct Play {
        const char* what;
        std::function<void()> before;  // the game as it stands before, on every machine
        std::function<void()> onHost;  // the host's own play (its server's handling of a player's report)
        std::function<RecordBytes()> record; // the record every other client gets of it
        std::function<void()> frame;   // what the record's first frame does after it; none when empty
        // The host counted it before the record left (its own play), so that its table may come
        // first; a player's death, which the host counts as its server takes it and then passes
        // on, comes before any table that holds it.
        bool countedBeforeSent = true;
    };
    const Play plays[] = {
        {"the host's player takes the enemy flag", [] {},
         [&] {
             raider->position = south->Home();
             ASSERT_TRUE(mission->squads.PickUpFlag(south->Item(), raider, false));
         },
         [&] {
             return RemoteBytes(protocol::PickUpFlagRecord{.character = std::uint16_t(raider->GetID()),
                                                           .flag = std::uint16_t(south->Item()->GetID())},
                                1);
         },
         {}},
        {"the host's player brings the enemy flag home", [&] { RaiderTakesTheFlag(); },
         [&] {
             raider->position = north->Home() + Vector3(3.0f, 0.0f, 0.0f);
             mode->Update();
         },
         [&] {
             return RemoteBytes(protocol::FlagCapturedRecord{.character = std::uint16_t(raider->GetID()),
                                                             .flag = std::uint16_t(south->Item()->GetID())});
         },
         {}},
        {"the host's player sends his own flag home",
         [&] {
             RaiderTakesTheFlag();
             raider->DropItem(south->Item(), Vector3(0.0f, 0.0f, 0.0f));
             defender->position = south->Item()->position;
         },
         [&] { ASSERT_TRUE(mission->squads.PickUpFlag(south->Item(), defender, false)); },
         [&] {
             return RemoteBytes(protocol::PickUpFlagRecord{.character = std::uint16_t(defender->GetID()),
                                                           .flag = std::uint16_t(south->Item()->GetID())},
                                1);
         },
         {}},
        {"the flag's carrier is killed by its team", [&] { RaiderTakesTheFlag(); },
         [&] { ASSERT_TRUE(ToHostLoop(RemoteBytes(Death()), kRaiderSlot)); },
         [&] { return RemoteBytes(Death()); },
         // A dead player's first frame lets go of what he carries.
         [&] { raider->Update(1.0f / 30.0f); }, false},
    };
    for (const Play& play : plays) {
        SCOPED_TRACE(play.what);
        mission->session.SetRole(NetworkRole::Host);
        Restart();
        play.before();
        const RecordBytes before = Table();
        play.onHost();
        ASSERT_FALSE(HasFatalFailure());
        if (play.frame)
            play.frame();
        const SeenGame host = Now();
        ASSERT_NE(host.table, before) << "the play scored nothing: " << host.text;

        // The table's place among the record and its frame.
        const std::size_t steps = play.frame ? 2 : 1;
        for (std::size_t tableAt = play.countedBeforeSent ? 0 : 1; tableAt <= steps; ++tableAt) {
            SCOPED_TRACE("the host's table after " + std::to_string(tableAt) + " of " + std::to_string(steps) +
                         " steps");
            mission->session.SetRole(NetworkRole::Client);
            Restart();
            play.before();
            ASSERT_TRUE(ToClientLoop(TableRecord(before)));
            for (std::size_t step = 0; step <= steps; ++step) {
                if (step == tableAt)
                    ASSERT_TRUE(ToClientLoop(TableRecord(host.table)));
                if (step == 0)
                    ASSERT_TRUE(ToClientLoop(play.record()));
                else if (step == 1 && play.frame)
                    play.frame();
            }
            EXPECT_EQ(Now(), host);
        }
    }
}
