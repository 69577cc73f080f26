// The game modes on a running level hosted in one process: which mode the settings make, team
// choice, spawn choice and the spawn points checked at load, limits, results and the forced map
// cycle, with the settings, the clock and the generator injected; and a round of capture the flag.
#include "tests/mission/MissionFixture.h"
#include "tests/mission/MatchRules.h"
#include "tests/mission/MarkerMap.h"
#include "tests/app/NamedPlayerSlots.h"

#include "app/framework/Options.h"
#include "campaign/CampaignState.h"
#include "characters/objects/CarriedItem.h"
#include "characters/player/Player.h"
#include "engine/core/RandomMT.h"
#include "engine/core/q3DError.h"
#include "mission/modes/CaptureFlag.h"
#include "mission/modes/CaptureFlagGameMode.h"
#include "mission/modes/GameMode.h"
#include "mission/rules/SquadSetup.h"
#include "tools/demodata/writers/MapWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using markermap::Marker;
using markermap::WriteMarkerMap;

const std::vector<Marker> kTeamStarts = {{"multistart team1", 0.0f, 100.0f},
                                         {"multistart team2", 0.0f, -100.0f},
                                         {"multistart", 100.0f, 0.0f}};

class GameModeTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        UseDemoData();
        mission = Mission();
        mission->links.findItemDefinition = ItemLookUp();
        mission->match.SetGameRules(&source);
        mission->session.SetRole(NetworkRole::Host);
        seedMT(5);
    }

    void TearDown() override
    {
        if (mission->IsLevelPresent())
            mission->UnloadLevel();
        mission->session.SetRole(NetworkRole::SinglePlayer);
        mission->match.SetGameRules(nullptr);
        mission->links.findItemDefinition = nullptr;
        MissionFixture::TearDown();
    }

    // Hosts the map under the rules; the mode runs on the test's clock.
    void Host(const char* path, const std::vector<Marker>& markers)
    {
        WriteMarkerMap(path, markers);
        std::snprintf(mission->session.missionFile, sizeof mission->session.missionFile, "%s", path);
        mission->BeginLevel();
        ASSERT_TRUE(mission->IsLevelLoaded()) << Log();
        ASSERT_NE(mission->gameMode, nullptr);
        mission->gameMode->clock = [this] { return now; };
        mission->gameMode->ResetTimers();
    }

    // A capture-the-flag game of two teams, the flag of team 1 in the north and of team 2 in the
    // south, with the further markers.
    void HostFlags(const char* path, const std::vector<Marker>& more = {})
    {
        source.rules.gameType = 0;
        source.rules.teamCount = 2;
        std::vector<Marker> markers = kTeamStarts;
        markers.push_back({"flagspawn 1", 0.0f, 110.0f});
        markers.push_back({"flagspawn 2", 0.0f, -110.0f});
        markers.insert(markers.end(), more.begin(), more.end());
        Host(path, markers);
    }

    // The load's error, or "" when the level loaded.
    std::string HostError(const char* path, const std::vector<Marker>& markers)
    {
        WriteMarkerMap(path, markers);
        std::snprintf(mission->session.missionFile, sizeof mission->session.missionFile, "%s", path);
        try {
            mission->BeginLevel();
        } catch (const q3DError& error) {
            return error.GetText();
        }
        return "";
    }

    FixedRules source;
    MissionState* mission = nullptr;
    std::uint32_t now = 1000;
};

} // namespace

TEST_F(GameModeTest, TheSettingsGameTypeMakesTheModeAndAnUnknownTypeStopsTheLoad)
{
    const struct {
        int gameType;
        bool flags;
        int type;          // the mode's type, -1: no mode (the load stops)
        bool cooperative;
        bool captureFlags;
    } cases[] = {{0, false, 0, false, false}, {0, true, 0, false, true}, {1, false, 1, true, false},
                 {1, true, 1, true, false},   {2, false, -1, false, false}, {7, false, -1, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gameType);
        source.rules.gameType = c.gameType;
        std::vector<Marker> markers = kTeamStarts;
        if (c.flags)
            markers.push_back({"flagspawn 1", 0.0f, 110.0f});
        const std::string error = HostError("Test/type.mpb", markers);
        if (c.type < 0) {
            EXPECT_EQ(error, "Unknown game mode in MissionState::LoadLevel");
            EXPECT_EQ(mission->match.GetGameType(), GameMode::UndefinedType);
        } else {
            ASSERT_EQ(error, "");
            ASSERT_NE(mission->gameMode, nullptr);
            EXPECT_EQ(mission->gameMode->GetType(), c.type);
            EXPECT_EQ(mission->match.GetGameType(), c.type);
            EXPECT_EQ(mission->gameMode->IsCooperative(), c.cooperative);
            EXPECT_EQ(dynamic_cast<CaptureFlagGameMode*>(mission->gameMode.get()) != nullptr, c.captureFlags);
        }
        mission->UnloadLevel();
        EXPECT_EQ(mission->gameMode, nullptr);
    }

    // A single game has no mode, whatever the settings say.
    source.rules.gameType = 0;
    mission->session.SetRole(NetworkRole::SinglePlayer);
    EXPECT_EQ(HostError("Test/single.mpb", kTeamStarts), "");
    EXPECT_EQ(mission->gameMode, nullptr);
}

TEST_F(GameModeTest, MissingSpawnPointsStopTheLoadNotALaterRespawn)
{
    const struct {
        int gameType;
        int teams;
        std::vector<Marker> markers;
        const char* error;
    } cases[] = {
        {0, 0, {}, "Fatal map error - no spawn points"},
        {0, 2, {}, "Fatal map error - no default spawn point"},
        {0, 2, {{"flagspawn 1", 0.0f, 10.0f}}, "Fatal map error - no default spawn point"},
        // Team points only: a free-for-all falls back on them.
        {0, 0, {{"multistart team1", 0.0f, 10.0f}}, ""},
        // Cooperative squads start near the objectives or at the map's start.
        {1, 0, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        source.rules.gameType = c.gameType;
        source.rules.teamCount = c.teams;
        EXPECT_EQ(HostError("Test/spawns.mpb", c.markers), c.error);
        if (mission->IsLevelPresent())
            mission->UnloadLevel();
    }
}

// The scoreboard's lives column finds each player's squad by his slot, whichever soldier leads it:
// every squad here is led by the roster's first soldier.
TEST_F(GameModeTest, ASquadsLivesAreFoundByItsPlayersSlot)
{
    source.rules.gameType = 0;
    source.rules.teamCount = 2;
    Host("Test/lives.mpb", kTeamStarts);
    ASSERT_NE(AddOneSoldierSquad(1, 1), nullptr);
    Player* counted = AddOneSoldierSquad(5, 2);
    ASSERT_NE(counted, nullptr);
    counted->SetLives(3);
    const struct {
        int slot;
        int lives;
    } cases[] = {{0, -1}, {1, 255}, {5, 4}, {2, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(mission->squads.GetSquadLives(c.slot), c.lives) << "slot " << c.slot;
}

TEST_F(GameModeTest, TeamChoiceGoesToTheFewestAndNumbersOutsideTheTeamsCountNowhere)
{
    source.rules.gameType = 0;
    source.rules.teamCount = 3;
    source.rules.autobalanceTeams = true;
    Host("Test/teams.mpb", kTeamStarts);

    // Team counts 2, 1, 1: a new player goes to team 2, the lowest of the fewest.
    AddOneSoldierSquad(0, 1);
    AddOneSoldierSquad(1, 1);
    AddOneSoldierSquad(2, 2);
    AddOneSoldierSquad(3, 3);
    EXPECT_EQ(mission->match.ChooseTeam(), 2);
    EXPECT_EQ(mission->match.GetFewestPlayersTeam(), 2);
    const struct {
        int team;
        bool selectable;
    } choices[] = {{-1, false}, {0, false}, {1, false}, {2, true}, {3, true}, {4, false}, {9, false}, {255, false}};
    for (const auto& c : choices)
        EXPECT_EQ(mission->match.CanSelectTeam(c.team), c.selectable) << c.team;

    // Without balancing any team of the count may be chosen, still never 0 with teams.
    source.rules.autobalanceTeams = false;
    EXPECT_TRUE(mission->match.CanSelectTeam(1));
    EXPECT_FALSE(mission->match.CanSelectTeam(0));

    // The team count is clamped to the eight teams; no teams: team 0 for everybody.
    source.rules.teamCount = 200;
    EXPECT_EQ(mission->match.GetNumTeams(), 8);
    EXPECT_EQ(mission->match.ChooseTeam(), 4);
    source.rules.teamCount = 0;
    EXPECT_EQ(mission->match.ChooseTeam(), 0);
    EXPECT_TRUE(mission->match.CanSelectTeam(0));
    EXPECT_TRUE(mission->gameMode->IsValidTeam(0));
    EXPECT_FALSE(mission->gameMode->IsValidTeam(9));
}

TEST_F(GameModeTest, SquadsSpawnAtTheirTeamsPointsAndFallBackOnAnyPoint)
{
    source.rules.gameType = 0;
    source.rules.teamCount = 3;
    Host("Test/spawn.mpb", kTeamStarts);
    const struct {
        int team;
        float x, z;
        bool anyPoint; // the team has none: one of all the points
    } cases[] = {{1, 0.0f, 100.0f, false}, {2, 0.0f, -100.0f, false}, {3, 0.0f, 0.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.team);
        for (int draw = 0; draw < 6; ++draw) {
            Vector3 at;
            ASSERT_TRUE(mission->squads.GetSpawnPoint(at, c.team));
            if (!c.anyPoint) {
                EXPECT_FLOAT_EQ(at.x, c.x);
                EXPECT_FLOAT_EQ(at.z, c.z);
            } else {
                EXPECT_TRUE((at.x == 100.0f && at.z == 0.0f) || (at.x == 0.0f && std::abs(at.z) == 100.0f));
            }
        }
    }
    EXPECT_NE(Log().find("Deathmatch spawn point for team 3 not found"), std::string::npos);

    // Without teams a squad spawns at the points of no team.
    source.rules.teamCount = 0;
    Vector3 at;
    ASSERT_TRUE(mission->squads.GetSpawnPoint(at, 0));
    EXPECT_FLOAT_EQ(at.x, 100.0f);
}

TEST_F(GameModeTest, CooperativeSquadsEachTakeTheFreePlaceNearestTheStart)
{
    // The map's start at (0, 0); start markers by it at 20, 25 and 30 units, one far off.
    source.rules.gameType = 1;
    Host("Test/coop.mpb", {{"multistart", 20.0f, 0.0f}, {"multistart", -25.0f, 0.0f}, {"multistart", 0.0f, -30.0f},
                           {"multistart", 100.0f, 0.0f}});
    ASSERT_TRUE(mission->gameMode->IsCooperative());
    // Each new player's squad: the start while nobody holds it, then the free markers nearest to
    // it, then the free places round it; never the marker out of the start's reach.
    const struct {
        float x, z;
    } places[] = {{0.0f, 0.0f}, {20.0f, 0.0f}, {-25.0f, 0.0f}, {0.0f, -30.0f}, {0.0f, 14.0f}};
    std::vector<Player*> leaders;
    for (int slot = 0; slot < int(std::size(places)); ++slot) {
        SCOPED_TRACE(slot);
        Player* leader = AddOneSoldierSquad(slot, 1);
        ASSERT_NE(leader, nullptr);
        EXPECT_NEAR(leader->position.x, places[slot].x, 0.01f);
        EXPECT_NEAR(leader->position.z, places[slot].z, 0.01f);
        leaders.push_back(leader);
    }
    // A dead soldier holds no place: the next squad is sent to the start again (and spread from
    // the body lying there).
    leaders[0]->health = 0;
    Vector3 at;
    ASSERT_TRUE(mission->squads.GetSpawnPoint(at, 1));
    EXPECT_NEAR(at.x, 0.0f, 0.01f);
    EXPECT_NEAR(at.z, 0.0f, 0.01f);
}

TEST_F(GameModeTest, LimitsEndTheHostsGameAndTheModeSaysWhoWon)
{
    const struct {
        const char* name;
        int scoreLimit, timeMinutes;
        bool both;
        float clock;
        int teamScore1, teamScore2, slotScore;
        bool reached;
        std::vector<std::string> messages;
        int result; // for the local player of team 1 on the host
    } cases[] = {
        {"no limits", 0, 0, false, 5000.0f, 40, 0, 0, false, {}, 0},
        {"three below the score limit", 10, 0, false, 10.0f, 7, 0, 0, false, {}, 0},
        {"two below", 10, 0, false, 10.0f, 8, 0, 0, false, {"Approaching score limit: 2 points remaining"}, 0},
        {"at the score limit", 10, 0, false, 10.0f, 10, 0, 0, true, {"Approaching score limit: 0 points remaining"}, 2},
        {"past it, the other team ahead", 10, 0, false, 10.0f, 4, 11, 0, true, {"Score limit met"}, 1},
        {"a player ahead of every team", 10, 0, false, 10.0f, 3, 2, 12, true, {"Score limit met"}, 1},
        {"time not up", 0, 1, false, 60.0f, 1, 0, 0, false, {}, 0},
        // At the time limit the mode says who won: the leading team.
        {"time up", 0, 1, false, 61.0f, 1, 0, 0, true, {"Time limit met"}, 2},
        // Both limits asked for: the game goes on until both are met.
        {"both asked, only time up", 10, 1, true, 61.0f, 1, 0, 0, false, {"Time limit met"}, 0},
        {"both asked, both met", 10, 1, true, 61.0f, 10, 0, 0, true, {"Time limit met", "Approaching score limit: 0 points remaining"}, 2},
        {"both asked, both met, the other team ahead", 10, 1, true, 61.0f, 4, 11, 0, true, {"Time limit met", "Score limit met"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        source.rules = GameRules();
        source.rules.gameType = 0;
        source.rules.teamCount = 2;
        source.rules.scoreLimit = c.scoreLimit;
        source.rules.timeLimitMinutes = c.timeMinutes;
        source.rules.bothLimits = c.both;
        Host("Test/limits.mpb", kTeamStarts);
        ASSERT_NE(AddOneSoldierSquad(0, 1, true, true), nullptr);
        ASSERT_EQ(mission->roster.localTeam, 1);
        std::memset(mission->roster.scoreTable, 0, sizeof mission->roster.scoreTable);
        // Team points through a slot whose own points are taken back.
        const auto teamPoint = [this](int team) {
            mission->roster.AddScore(31, team);
            mission->roster.DecrementScore(31);
        };
        for (int i = 0; i < c.teamScore1; ++i)
            teamPoint(1);
        for (int i = 0; i < c.teamScore2; ++i)
            teamPoint(2);
        for (int i = 0; i < c.slotScore; ++i)
            mission->roster.AddScore(5, 0);
        mission->match.SetGameClock(c.clock);
        EXPECT_EQ(mission->match.CanEndMatch(), c.reached);
        EXPECT_EQ(mission->gameMode->TimerMessages(), c.messages);
        // A frame of the host's update: the limits end the game with the mode's result.
        mission->Update();
        EXPECT_EQ(mission->GetMissionResult(), c.result);
        mission->UnloadLevel();
        mission->SetMissionResult(0);
    }
}

TEST_F(GameModeTest, OneSideLeftForcesAMapCycleTwentySecondsLaterUnlessItLapses)
{
    source.rules.gameType = 0;
    source.rules.teamCount = 2;
    source.rules.lives = 3; // lives counted: the network test passes
    Host("Test/cycle.mpb", kTeamStarts);
    App()->SetState(mission);
    Player* north = AddOneSoldierSquad(0, 1);
    Player* south = AddOneSoldierSquad(1, 2);
    ASSERT_TRUE(north && south);
    GameMode& mode = *mission->gameMode;
    // The host's own player alone is connected: with nobody else in the game nothing is forced.
    auto slots = std::make_shared<NamedPlayerSlots>();
    slots->names[0] = "Host";
    App()->SetPlayerSlotTable(slots);
    struct Unset {
        ~Unset() { App()->SetPlayerSlotTable(nullptr); }
    } unset;

    // Both sides stand: nothing forced.
    mission->match.SetGameClock(70.0f);
    mode.Update();
    EXPECT_EQ(mode.ForcedCycleTime(), 0.0f);
    // The south is out: the cycle comes 20 seconds on, and its notice counts down, once a second
    // player is connected (he may only watch).
    south->health = 0;
    mode.Update();
    EXPECT_EQ(mode.ForcedCycleTime(), 0.0f) << "one connected player";
    slots->names[7] = "Watcher";
    mode.Update();
    EXPECT_FLOAT_EQ(mode.ForcedCycleTime(), 90.0f);
    mission->match.SetGameClock(80.0f);
    mode.Update();
    EXPECT_FLOAT_EQ(mode.ForcedCycleTime(), 90.0f);
    EXPECT_EQ(mode.StatusText(), "No remaining resistance.  Forcing a map cycle in 10 seconds.");
    EXPECT_FALSE(mode.IsMapCycleDue());
    // A respawn before it lapses drops it.
    south->health = 100;
    mode.Update();
    EXPECT_EQ(mode.ForcedCycleTime(), 0.0f);
    // Down again: due 20 seconds after, and the host's frame ends the game.
    south->health = 0;
    mode.Update();
    mission->match.SetGameClock(100.5f);
    EXPECT_TRUE(mode.IsMapCycleDue());
    mission->roster.localTeam = 1;
    mission->Update();
    EXPECT_NE(mission->GetMissionResult(), 0);

    // Not in the first minute, and never with unlimited lives.
    mission->SetMissionResult(0);
    mission->match.SetGameClock(59.0f);
    mode.Update();
    EXPECT_EQ(mode.ForcedCycleTime(), 0.0f);
    source.rules.lives = 255;
    mission->match.SetGameClock(70.0f);
    mode.Update();
    EXPECT_EQ(mode.ForcedCycleTime(), 0.0f);
}

// The HUD's texts of the mode: the status line, then the countdowns and limits; the cooperative
// mode shows no status line, and no mode a timer text while the map changes.
TEST_F(GameModeTest, TheHudShowsTheStatusLineThenTheLimitsButTheCooperativeModeNoStatusLine)
{
    const std::string spectating = "30 remaining seconds to leave spectator mode.";
    const std::string approaching = "Approaching score limit: 1 points remaining";
    const struct {
        int gameType;
        std::vector<std::string> texts;
    } cases[] = {
        {0, {spectating, approaching}},
        {1, {approaching}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gameType);
        source.rules = GameRules();
        source.rules.gameType = c.gameType;
        source.rules.lives = 3; // lives counted: the spectators' notice shows
        source.rules.scoreLimit = 10;
        Host("Test/texts.mpb", kTeamStarts);
        App()->SetState(mission);
        ASSERT_EQ(mission->roster.controlledCharacter, nullptr);
        std::memset(mission->roster.scoreTable, 0, sizeof mission->roster.scoreTable);
        for (int i = 0; i < 9; ++i)
            mission->roster.AddScore(5, 0);
        mission->match.SetGameClock(30.0f);
        EXPECT_EQ(mission->gameMode->StatusText(), spectating);
        EXPECT_EQ(mission->gameMode->HudTexts(), c.texts);
        // A player who has had his squad on the map is no newcomer: without a soldier (his squad
        // given up) he is told nothing of leaving spectator mode.
        if (c.gameType == 0) {
            SquadSetup setup;
            setup.members[0] = 0;
            ASSERT_NE(mission->squads.AddRemoteSquad(true, setup, 0, nullptr, 0), nullptr);
            mission->squads.RemoveLocalSquad();
            ASSERT_EQ(mission->roster.controlledCharacter, nullptr);
            EXPECT_EQ(mission->gameMode->StatusText(), "");
        }
        // A change of map set: no timer texts, and no status line while the game does not run.
        mission->match.SetMapChangeTime(1);
        EXPECT_EQ(mission->gameMode->HudTexts(), std::vector<std::string>());
        mission->match.SetMapChangeTime(0);
        mission->UnloadLevel();
    }
}

TEST_F(GameModeTest, TheHostBringsBackTheDeadWhoseRespawnTimeHasComeWhileLivesLast)
{
    source.rules.gameType = 0;
    source.rules.teamCount = 2;
    Host("Test/respawn.mpb", kTeamStarts);
    App()->SetState(mission);
    ASSERT_NE(AddOneSoldierSquad(0, 1, true, true), nullptr);
    const struct {
        const char* name;
        int lives;
        int respawnIn; // ms from now; 0: no respawn asked
        bool back;
        int livesAfter;
    } cases[] = {{"due", 2, -1, true, 1},         {"a millisecond ahead", 2, 1, false, 2},
                 {"not asked", 2, 0, false, 2},   {"no lives left", 0, -1, false, 0},
                 {"unlimited", 255, -500, true, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Player* soldier = AddOneSoldierSquad(1, 2);
        ASSERT_NE(soldier, nullptr);
        soldier->SetLives(c.lives);
        soldier->health = 0;
        soldier->respawnTime = c.respawnIn == 0 ? 0 : int(now + std::uint32_t(c.respawnIn));
        mission->Update();
        EXPECT_EQ(soldier->health > 0, c.back);
        EXPECT_EQ(soldier->GetLives(), c.livesAfter);
        mission->squads.RemovePlayerSquads(1);
    }
    // Nobody comes back once the game has a result.
    Player* soldier = AddOneSoldierSquad(1, 2);
    soldier->health = 0;
    soldier->respawnTime = int(now - 1);
    mission->SetMissionResult(MissionResult::Lost);
    mission->squads.RespawnDueCharacters();
    EXPECT_EQ(soldier->health, 0);
}

TEST_F(GameModeTest, ADownSquadSeesWhenItComesBack)
{
    source.rules.gameType = 0;
    source.rules.teamCount = 2;
    Host("Test/respawntexts.mpb", kTeamStarts);
    Player* soldier = AddOneSoldierSquad(0, 1, true, true);
    ASSERT_NE(soldier, nullptr);
    const struct {
        const char* name;
        NetworkRole role;
        int health, lives;
        bool riding;
        int respawnIn; // ms from now; 0: none set
        std::uint32_t countdownIn; // ms from now; 0: none runs
        std::vector<std::string> messages;
    } cases[] = {
        {"on the host", NetworkRole::Host, 0, 2, false, 3500, 0, {"Automatically respawning in 3 seconds."}},
        {"on a client: the host's word", NetworkRole::Client, 0, 2, false, 3500, 0, {"Automatically respawning in 3 seconds."}},
        {"under a second", NetworkRole::Client, 0, 255, false, 999, 0, {"Automatically respawning in 0 seconds."}},
        // Dead in a vehicle: the host waits for the player to ask.
        {"in a vehicle", NetworkRole::Client, 0, 2, true, 3500, 0, {"Able to spawn in 3 seconds."}},
        {"no life left", NetworkRole::Client, 0, 0, false, 3500, 0, {}},
        {"the time has come", NetworkRole::Host, 0, 2, false, -1, 0, {}},
        {"no time set", NetworkRole::Host, 0, 2, false, 0, 0, {}},
        {"still standing", NetworkRole::Host, 40, 2, false, 3500, 0, {}},
        {"the start countdown goes first", NetworkRole::Host, 0, 2, false, 3500, 5000, {"Starting in 5 seconds"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mission->session.SetRole(c.role);
        soldier->SetLives(c.lives);
        soldier->moveMode = c.riding ? 2 : 0;
        soldier->health = c.health;
        soldier->respawnTime = c.respawnIn == 0 ? 0 : int(now + std::uint32_t(c.respawnIn));
        mission->match.Start().countdownEnd = c.countdownIn ? now + c.countdownIn : 0;
        EXPECT_EQ(mission->gameMode->TimerMessages(), c.messages);
    }
    mission->match.Start().countdownEnd = 0;
    soldier->moveMode = 0;
    mission->session.SetRole(NetworkRole::Host);
}

TEST(GameModeTextsTest, TheCornerClockAndTheTimeLeft)
{
    const struct {
        int hour, minute;
        const char* text;
    } clocks[] = {{13, 0, "Lunch time!  Rest your eyes and eat a sandwich."},
                  {15, 7, "03:07 PM"},
                  {0, 0, "The witching hour."},
                  {0, 30, "12:30 AM"},
                  {12, 5, "12:05 PM"},
                  {8, 30, "Breakfast time!  Take a break and have some cereal."},
                  {8, 31, "08:31 AM"}};
    for (const auto& c : clocks)
        EXPECT_EQ(GameMode::ClockText(c.hour, c.minute), c.text);
    EXPECT_EQ(GameMode::TimeLeftText(125.5f), " 2:05");
    EXPECT_EQ(GameMode::TimeLeftText(0.0f), "Time Expired");
}

TEST_F(GameModeTest, ACaptureTheFlagRound)
{
    // A number outside the teams: no team's flag.
    HostFlags("Test/flags.mpb", {{"flagspawn 12", 100.0f, 10.0f}});
    auto* mode = dynamic_cast<CaptureFlagGameMode*>(mission->gameMode.get());
    ASSERT_NE(mode, nullptr);
    ASSERT_EQ(mode->Flags().size(), 3u);
    CaptureFlag& north = *mode->Flags()[0];
    CaptureFlag& south = *mode->Flags()[1];
    EXPECT_EQ(north.Team(), 1);
    EXPECT_EQ(south.Team(), 2);
    EXPECT_EQ(mode->Flags()[2]->Team(), CaptureFlag::NoTeam);
    EXPECT_EQ(mode->GetFlag(), mode->Flags()[2].get());
    EXPECT_TRUE(south.IsAtHome());
    EXPECT_EQ(south.Item()->category, CarriedItem::Flag);

    Player* raider = AddOneSoldierSquad(0, 1, false, true);
    Player* defender = AddOneSoldierSquad(1, 2, false, true);
    ASSERT_TRUE(raider && defender);
    mission->roster.controlledCharacter = defender; // the local player defends the south
    mission->roster.localTeam = 2;
    Application* application = App();

    // Pick up: the use action's pick-up takes the flag into the raider's hands; the theft earns
    // him 3 points a opponent.
    raider->position = south.Home();
    ASSERT_TRUE(mission->squads.PickUpFlag(south.Item(), raider, false));
    EXPECT_EQ(south.Carrier(), raider);
    EXPECT_FALSE(south.IsAtHome());
    EXPECT_EQ(raider->FindFlag(), south.Item());
    EXPECT_EQ(mission->roster.GetScore(0), 3);
    EXPECT_EQ(std::string(application->GetCenterMessage()), "Your team's flag has been stolen by Player 0!");
    Vector3 target;
    mission->roster.localTeam = 1;
    ASSERT_TRUE(mission->GetFlagTargetPosition(target));
    mission->roster.localTeam = 2;

    // Carry: no capture away from his own flag.
    raider->position = Vector3(0.0f, 0.0f, 50.0f);
    mode->Update();
    EXPECT_EQ(south.Carrier(), raider);
    // Capture at his own flag, standing at home: one opponent gives 10 points to him and his team.
    raider->position = north.Home() + Vector3(3.0f, 0.0f, 0.0f);
    mode->Update();
    EXPECT_EQ(south.Carrier(), nullptr);
    EXPECT_TRUE(south.IsAtHome());
    EXPECT_EQ(raider->FindFlag(), nullptr);
    EXPECT_EQ(south.Item()->position, south.Home());
    EXPECT_EQ(mission->roster.GetScore(0), 13);
    EXPECT_EQ(mission->roster.GetTeamScore(1), 13);
    EXPECT_EQ(std::string(application->GetCenterMessage()), "Player 0 has captured the enemy flag.");

    // Drop on death: the flag lies where he fell, and letting it go costs him 3 a opponent.
    ASSERT_TRUE(mission->squads.PickUpFlag(south.Item(), raider, false));
    raider->position = Vector3(20.0f, 0.0f, 0.0f);
    raider->health = 0;
    raider->DropAllItems();
    EXPECT_EQ(south.Carrier(), nullptr);
    EXPECT_FALSE(south.IsAtHome());
    EXPECT_EQ(raider->FindFlag(), nullptr);
    EXPECT_FLOAT_EQ(south.Item()->position.x, 20.0f);
    EXPECT_EQ(mission->roster.GetScore(0), 13);
    EXPECT_EQ(std::string(application->GetCenterMessage()), "Player 0 has dropped our flag.");

    // Return: the defender takes up his own flag and it goes home, told to his team; the return
    // earns him 3 points a opponent.
    ASSERT_TRUE(mission->squads.PickUpFlag(south.Item(), defender, false));
    EXPECT_TRUE(south.IsAtHome());
    EXPECT_EQ(south.Carrier(), nullptr);
    EXPECT_EQ(defender->FindFlag(), nullptr);
    EXPECT_EQ(south.Item()->position, south.Home());
    EXPECT_EQ(std::string(application->GetCenterMessage()), "Your team's flag has been recovered by Player 1!");
    EXPECT_EQ(mission->roster.GetScore(1), 3);
    EXPECT_EQ(mission->roster.GetTeamScore(2), 3);

    // The local player captures: his own message; a drop without announcement tells nobody.
    mission->roster.controlledCharacter = raider;
    mission->roster.localTeam = 1;
    raider->health = 100;
    ASSERT_TRUE(mission->squads.PickUpFlag(south.Item(), raider, false));
    raider->position = north.Home();
    mode->Update();
    EXPECT_EQ(std::string(application->GetCenterMessage()), "You have captured 2nd company's flag!  Good job.");
    application->ShowCenterMessage(1, 1, 1, "-", 1);
    ASSERT_TRUE(mission->squads.PickUpFlag(south.Item(), raider, false));
    mission->roster.controlledCharacter = defender;
    south.Drop(Vector3(5.0f, 0.0f, 5.0f), false);
    EXPECT_EQ(std::string(application->GetCenterMessage()), "-");
    EXPECT_EQ(mission->roster.GetScore(0), 29); // the flag's own drop costs nothing

    // A computer-controlled carrier scores nothing.
    raider->controller = Player::kComputer;
    ASSERT_TRUE(mission->squads.PickUpFlag(south.Item(), raider, false));
    raider->position = north.Home();
    mode->Update();
    EXPECT_TRUE(south.IsAtHome());
    EXPECT_EQ(mission->roster.GetScore(0), 29);
}

// A carrier whose squad leaves the game (his player quits, is dropped or kicked, or goes to watch)
// takes no flag with him, on the host and on a client alike: the flag stands at its home among the
// lying items, quietly, and can be stolen again; another carrier keeps his flag.
TEST_F(GameModeTest, AFlagGoesHomeWhenItsCarriersSquadIsRemoved)
{
    const struct {
        const char* how;
        NetworkRole role;
        void (*remove)(MissionState&);
    } cases[] = {
        {"his player leaves the host's game", NetworkRole::Host, [](MissionState& m) { m.squads.RemovePlayerSquads(0); }},
        {"a client hears that he left", NetworkRole::Client, [](MissionState& m) { m.squads.RemovePlayerSquads(0); }},
        {"he goes to watch", NetworkRole::Host, [](MissionState& m) { m.squads.RemoveLocalSquad(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        mission->session.SetRole(NetworkRole::Host);
        HostFlags("Test/flagleaves.mpb");
        auto* mode = dynamic_cast<CaptureFlagGameMode*>(mission->gameMode.get());
        ASSERT_NE(mode, nullptr);
        CaptureFlag& north = *mode->Flags()[0];
        CaptureFlag& south = *mode->Flags()[1];
        Player* raider = AddOneSoldierSquad(0, 1, true, true);
        Player* defender = AddOneSoldierSquad(1, 2, false, true);
        ASSERT_TRUE(raider && defender);
        mission->roster.controlledCharacter = raider;
        mission->roster.localTeam = 1;
        raider->position = south.Home();
        ASSERT_TRUE(mission->squads.PickUpFlag(south.Item(), raider, false));
        defender->position = north.Home();
        ASSERT_TRUE(mission->squads.PickUpFlag(north.Item(), defender, false));
        raider->position = Vector3(0.0f, 0.0f, -60.0f);
        CarriedItem* flagItem = south.Item();
        mission->session.SetRole(c.role);
        App()->ShowCenterMessage(1, 1, 1, "-", 1);

        c.remove(*mission);
        ASSERT_EQ(south.Carrier(), nullptr); // the mode's update must not read a removed soldier
        ASSERT_EQ(south.Item(), flagItem);
        for (int frame = 0; frame < 3; ++frame)
            mode->Update();
        EXPECT_TRUE(south.IsAtHome());
        EXPECT_EQ(flagItem->owner, nullptr);
        EXPECT_EQ(flagItem->position, south.Home());
        EXPECT_EQ(std::count(mission->level.looseItems.begin(), mission->level.looseItems.end(), flagItem), 1);
        EXPECT_EQ(north.Carrier(), defender);
        EXPECT_EQ(defender->FindFlag(), north.Item());
        EXPECT_EQ(std::string(App()->GetCenterMessage()), "-");

        mission->session.SetRole(NetworkRole::Host);
        Player* next = AddOneSoldierSquad(2, 1, false, true);
        ASSERT_NE(next, nullptr);
        next->position = south.Home();
        EXPECT_TRUE(mission->squads.PickUpFlag(flagItem, next, false));
        EXPECT_EQ(south.Carrier(), next);
    }
}

// The flags' pick-up rule: nobody takes up his own team's flag where it stands at home, nor a
// second flag; the local player is told why for 3 s, and the flags, hands and scores stay.
TEST_F(GameModeTest, TheOwnFlagAtHomeAndASecondFlagAreRefused)
{
    HostFlags("Test/flagrules.mpb", {{"flagspawn 12", 100.0f, 10.0f}});
    auto* mode = dynamic_cast<CaptureFlagGameMode*>(mission->gameMode.get());
    ASSERT_NE(mode, nullptr);
    ASSERT_EQ(mode->Flags().size(), 3u);
    CaptureFlag& north = *mode->Flags()[0];
    CaptureFlag& south = *mode->Flags()[1];
    CaptureFlag& spare = *mode->Flags()[2]; // of no team
    Player* raider = AddOneSoldierSquad(0, 1, false, true);
    Player* defender = AddOneSoldierSquad(1, 2, false, true);
    ASSERT_TRUE(raider && defender);
    mission->roster.controlledCharacter = raider;
    mission->roster.localTeam = 1;
    Application* application = App();
    const auto unchanged = [&] {
        return north.IsAtHome() && !north.Carrier() && !spare.Carrier() && spare.IsAtHome() && !defender->FindFlag() &&
               mission->roster.GetScore(0) == 3 && mission->roster.GetScore(1) == 0;
    };

    // The refusals of another machine's soldier are not told here.
    application->ShowCenterMessage(1, 1, 1, "-", 1);
    EXPECT_FALSE(mission->squads.PickUpFlag(south.Item(), defender, false));
    EXPECT_TRUE(south.IsAtHome());
    EXPECT_EQ(std::string(application->GetCenterMessage()), "-");
    ASSERT_TRUE(mission->squads.PickUpFlag(south.Item(), raider, false));
    ASSERT_EQ(raider->FindFlag(), south.Item());

    const struct {
        const char* what;
        CaptureFlag& flag;
        const char* told;
    } cases[] = {
        {"his own flag at home", north, "You cannot pick up your own team's flags."},
        {"a second flag", spare, "You cannot carry more than one flag at a time."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        application->ShowCenterMessage(1, 1, 1, "-", 1);
        EXPECT_FALSE(mission->squads.PickUpFlag(c.flag.Item(), raider, false));
        EXPECT_EQ(std::string(application->GetCenterMessage()), c.told);
        EXPECT_EQ(application->GetCenterMessageTime(), 3000);
        EXPECT_EQ(raider->FindFlag(), south.Item());
        EXPECT_EQ(south.Carrier(), raider);
        EXPECT_TRUE(unchanged());
    }

    // Away from home his own flag is his to send back, while he carries the enemy's: the return
    // scores 3 points a opponent for him and his team.
    ASSERT_TRUE(mission->squads.PickUpFlag(north.Item(), defender, false));
    defender->DropItem(north.Item(), Vector3(30.0f, 0.0f, 30.0f));
    ASSERT_FALSE(north.IsAtHome());
    ASSERT_EQ(mission->roster.GetScore(1), 0) << "the theft and the drop cancel out";
    application->ShowCenterMessage(1, 1, 1, "-", 1);
    EXPECT_TRUE(mission->squads.PickUpFlag(north.Item(), raider, false));
    EXPECT_TRUE(north.IsAtHome());
    EXPECT_EQ(north.Item()->position, north.Home());
    EXPECT_EQ(north.Carrier(), nullptr);
    EXPECT_EQ(raider->FindFlag(), south.Item());
    EXPECT_EQ(mission->roster.GetScore(0), 6);
    EXPECT_EQ(mission->roster.GetTeamScore(1), 6);
    EXPECT_EQ(std::string(application->GetCenterMessage()), "Your team's flag has been recovered by Player 0!");
}

// A client plays under the host's difficulty and damage realism and without the views the host
// forbids; the end of the session gives the player's own options back.
TEST_F(GameModeTest, AClientTakesTheHostsOptionsForTheSessionAndGetsItsOwnBackAtTheEnd)
{
    Options* options = Options::Instance();
    const int own[4] = {0, 1, 1, 1};
    const int which[4] = {Options::Difficulty, Options::DamageRealism, Options::ShowNamesOverHeads,
                          Options::ShowFiringEnemyDirection};
    for (int i = 0; i < 4; ++i) {
        options->SetOption(which[i], own[i]);
        mission->session.optionCopies[i] = own[i];
    }
    mission->session.SetRole(NetworkRole::Client);
    source.rules.difficulty = 2;
    source.rules.damageRealism = 0;
    source.rules.namesOverHeads = false;
    source.rules.enemyDirectionArrows = true;
    mission->ApplyServerSettings();
    EXPECT_EQ(options->GetOption(Options::Difficulty), 2);
    EXPECT_EQ(options->GetOption(Options::DamageRealism), 0);
    EXPECT_EQ(options->GetOption(Options::ShowNamesOverHeads), 0);
    EXPECT_EQ(options->GetOption(Options::ShowFiringEnemyDirection), 1) << "an allowed view stays as the player set it";

    mission->EndSession();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(options->GetOption(which[i]), own[i]) << i;
}

#include "characters/level/NoLevel.h"
#include "characters/level/RunningLevel.h"

namespace {

// The captures the level's network session is told of, with the flag's carrier at that moment.
class CaptureRecords : public NoLevel {
public:
    struct Sent {
        std::int16_t character, flag;
        const Character* carrierThen;
    };
    void SendEncoded(const protocol::EncodedRecord& encoded, protocol::Direction) override
    {
        if (auto record = protocol::DecodeOutgoing<protocol::FlagCapturedRecord>(encoded))
            sent.push_back({std::int16_t(record->character), std::int16_t(record->flag),
                            watched ? watched->Carrier() : nullptr});
    }
    const CaptureFlag* watched = nullptr;
    std::vector<Sent> sent;
};

} // namespace

// The host's capture goes out once, naming the carrier and the flag while the flag is still his,
// so that the clients' copies capture it too; a client of another's server leaves the capture to
// the host and tells nobody.
TEST_F(GameModeTest, TheHostsCaptureIsSentWhileTheCarrierStillHoldsTheFlag)
{
    HostFlags("Test/flagsent.mpb");
    auto* mode = dynamic_cast<CaptureFlagGameMode*>(mission->gameMode.get());
    ASSERT_NE(mode, nullptr);
    ASSERT_EQ(mode->Flags().size(), 2u);
    CaptureFlag& north = *mode->Flags()[0];
    CaptureFlag& south = *mode->Flags()[1];
    Player* raider = AddOneSoldierSquad(0, 1, false, true);
    ASSERT_NE(raider, nullptr);
    CaptureRecords records;
    records.watched = &south;
    RunningLevel::Services services;
    services.network = &records;
    RunningLevel level(services);

    raider->position = south.Home();
    ASSERT_TRUE(mission->squads.PickUpFlag(south.Item(), raider, false));
    raider->position = north.Home() + Vector3(3.0f, 0.0f, 0.0f);

    mission->session.SetRole(NetworkRole::Client);
    mode->Update();
    EXPECT_EQ(south.Carrier(), raider) << "a client captured by itself";
    EXPECT_TRUE(records.sent.empty());

    mission->session.SetRole(NetworkRole::Host);
    mode->Update();
    EXPECT_EQ(south.Carrier(), nullptr);
    ASSERT_EQ(records.sent.size(), 1u);
    EXPECT_EQ(records.sent[0].character, raider->GetID());
    EXPECT_EQ(records.sent[0].flag, south.Item()->GetID());
    EXPECT_EQ(records.sent[0].carrierThen, raider);
    mode->Update();
    EXPECT_EQ(records.sent.size(), 1u) << "a flag at home is captured once";
}
