// The session's small queries on a level hosted in one process: the players' squads still
// standing per team (what a team's win at the exits counts), and this machine's own score (what
// the game mode's result compares with the best).
#include "tests/mission/MarkerMap.h"
#include "tests/mission/MatchRules.h"
#include "tests/mission/MissionFixture.h"
#include "tests/mission/QuietNetwork.h"

#include "characters/player/Player.h"
#include "mission/commands/Vote.h"
#include "mission/modes/GameMode.h"
#include "mission/session/MissionResult.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A network whose client is connected, or not, under the slot the test gives it.
class OwnSlotNetwork : public QuietNetwork {
public:
    bool IsClientConnected() override { return connected; }
    std::uint16_t OwnSlot() override { return slot; }
    bool connected = true;
    std::uint16_t slot = 0xFFFF;
};

class SessionQueriesTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        UseDemoData();
        mission = Mission();
        previousNetwork = mission->GetNetwork();
        mission->links.findItemDefinition = ItemLookUp();
        mission->match.SetGameRules(&source);
        mission->session.SetRole(NetworkRole::Host);
        source.rules.gameType = 0;
        source.rules.teamCount = 2;
        markermap::WriteMarkerMap("Test/queries.mpb", {{"multistart team1", 0.0f, 100.0f},
                                                       {"multistart team2", 0.0f, -100.0f},
                                                       {"multistart", 100.0f, 0.0f}});
        std::snprintf(mission->session.missionFile, sizeof mission->session.missionFile, "%s", "Test/queries.mpb");
        mission->BeginLevel();
        ASSERT_TRUE(mission->IsLevelLoaded()) << Log();
        std::memset(mission->roster.scoreTable, 0, sizeof mission->roster.scoreTable);
    }

    void TearDown() override
    {
        if (mission->IsLevelPresent())
            mission->UnloadLevel();
        mission->SetNetwork(previousNetwork);
        mission->session.SetRole(NetworkRole::SinglePlayer);
        mission->match.SetGameRules(nullptr);
        mission->links.findItemDefinition = nullptr;
        MissionFixture::TearDown();
    }

    std::vector<int> LivingSquads() const
    {
        int counts[MissionRoster::TeamCount];
        std::fill(std::begin(counts), std::end(counts), -1);
        mission->roster.CountLivingPlayerSquadsPerTeam(counts);
        return std::vector<int>(std::begin(counts), std::end(counts));
    }

    FixedRules source;
    MissionState* mission = nullptr;
    MissionNetwork* previousNetwork = nullptr;
};

} // namespace

// A squad counts once for its team while a member in play is alive or still holds lives; the
// map's allies do not count, nor do squads outside the eight teams.
TEST_F(SessionQueriesTest, LivingPlayerSquadsAreCountedPerTeam)
{
    Player* north = AddOneSoldierSquad(0, 1);
    Player* south = AddOneSoldierSquad(1, 2);
    Player* second = AddOneSoldierSquad(2, 2);
    Player* loner = AddOneSoldierSquad(3, 0);
    ASSERT_TRUE(north && south && second && loner);
    EXPECT_EQ(LivingSquads(), (std::vector<int>{1, 2, 0, 0, 0, 0, 0, 0}));

    const struct {
        const char* name;
        int health, lives, roles;
        std::vector<int> counts;
    } cases[] = {
        {"alive", 100, 0, 0, {1, 2, 0, 0, 0, 0, 0, 0}},
        {"dead with lives left", 0, 2, 0, {1, 2, 0, 0, 0, 0, 0, 0}},
        {"dead without lives", 0, 0, 0, {1, 1, 0, 0, 0, 0, 0, 0}},
        {"alive but out of play", 100, 3, Character::Ally, {1, 1, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        second->health = c.health;
        second->lives = std::uint8_t(c.lives);
        second->roles = c.roles;
        EXPECT_EQ(LivingSquads(), c.counts);
    }
}

// This machine's score is its connected client's slot's; nothing without a connected client or
// before the host gave it a slot. The mode's result of a game a player won compares with it.
TEST_F(SessionQueriesTest, TheLocalScoreIsTheConnectedClientsSlotScore)
{
    OwnSlotNetwork network;
    mission->SetNetwork(&network);
    for (int i = 0; i < 7; ++i)
        mission->roster.AddScore(5, 0);
    mission->roster.AddScore(6, 0);

    const struct {
        const char* name;
        bool connected;
        std::uint16_t slot;
        int score;
    } cases[] = {
        {"not connected", false, 5, 0},
        {"no slot yet", true, 0xFFFF, 0},
        {"slot 5", true, 5, 7},
        {"slot 6", true, 6, 1},
        {"a slot without points", true, 9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        network.connected = c.connected;
        network.slot = c.slot;
        EXPECT_EQ(mission->match.GetLocalScore(), c.score);
    }

    // Slot 5 leads every team: the host whose own client plays slot 5 won, any other lost.
    ASSERT_NE(mission->gameMode, nullptr);
    network.slot = 5;
    EXPECT_EQ(mission->gameMode->DecideResult(), int(MissionResult::Won));
    network.slot = 6;
    EXPECT_EQ(mission->gameMode->DecideResult(), int(MissionResult::Lost));
}

// A new session starts without the last one's votes, rounds or intermission.
TEST_F(SessionQueriesTest, ANewSessionForgetsTheLastOnesVotesRoundsAndIntermission)
{
    ASSERT_TRUE(mission->voting.StartVote(-1, VoteBox::NextMap, 60000, 255));
    ASSERT_TRUE(mission->commands.votes.Get(VoteBox::NextMap)->IsActive());
    mission->match.SetMissionCounter(2);
    mission->match.SetMapChangeTime(12345);
    mission->ResetSession();
    EXPECT_FALSE(mission->commands.votes.Get(VoteBox::NextMap)->IsActive());
    EXPECT_EQ(mission->match.MissionCounter(), 0);
    EXPECT_FALSE(mission->match.IsIntermission());
}
