// Where a squad spawns in a network game: the map's start point, the least crowded multistart
// point of its team (or of any team), or the character marker nearest to the last completed
// primary objective; a single game always starts at the map's start point.
#include "tests/mission/MissionFixture.h"

#include "characters/player/Player.h"
#include "mission/rules/MissionRoster.h"
#include "mission/rules/SquadSetup.h"
#include "tools/demodata/writers/MapWriter.h"
#include "world/map/MapDescription.h"

#include <cstring>
#include <filesystem>

namespace {

class SpawnPointTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        UseDemoData();
        // A small map of the demo tiles: two multistart points of team 2 (at x 0 and 100) and
        // one of team 3 (x 200), trigger 7 at (40, 50), and two enemy markers at (30, 40) and
        // (300, 300).
        MapFile map;
        map.width = map.height = 32;
        map.SizeBlocks();
        map.groups = {"Props"};
        map.entries = {{"lamp.q3d", "Team 2", {"multistart team2", "", "", "", ""}, 0, 0},
                       {"lamp.q3d", "Team 3", {"multistart TEAM3", "", "", "", ""}, 0, 0},
                       {"lamp.q3d", "Switch", {"trigger 7 1", "", "", "", ""}, 0, 0},
                       {"lamp.q3d", "Guard", {"enemy", "", "", "", ""}, 0, 0}};
        const struct {
            int library;
            float x, z;
        } placed[] = {{0, 0.0f, 0.0f}, {0, 100.0f, 0.0f}, {1, 200.0f, 0.0f}, {2, 40.0f, 50.0f}, {3, 30.0f, 40.0f}, {3, 300.0f, 300.0f}};
        for (const auto& p : placed) {
            MapFilePlacement placement;
            placement.library = p.library;
            placement.position[0] = p.x;
            placement.position[2] = p.z;
            map.placements.push_back(placement);
        }
        std::filesystem::create_directories("Test");
        WriteBytes("Test/area.mpb", WriteMapFile(map));
        mission = MissionState::Instance();
        std::snprintf(mission->session.missionFile, sizeof mission->session.missionFile, "Test/area.mpb");
        mission->BeginLevel();
        ASSERT_TRUE(mission->IsLevelLoaded()) << Log();
        mission->session.SetRole(NetworkRole::Host);
    }

    void TearDown() override
    {
        mission->session.SetRole(NetworkRole::SinglePlayer);
        if (mission->IsLevelPresent())
            mission->UnloadLevel();
        MissionFixture::TearDown();
    }

    MissionState* mission = nullptr;
};

} // namespace

TEST(MultistartTeamCodeTest, TeamsOneToEightAndTheTwoMissionCodesWithoutRegardToCase)
{
    const struct {
        const char* line;
        int code;
    } cases[] = {{"multistart team1", 1}, {"multistart TEAM3", 3}, {"multistart team8", 8}, {"multistart mis1", 9},
                 {"multistart MIS2", 10}, {"multistart blue", 0}, {"multistart team9", 0}, {"multistart team10", 0},
                 {"multistart", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(MissionSquads::MultistartTeamCode(c.line), c.code) << c.line;
}

TEST_F(SpawnPointTest, TheStartPointTheTeamsPointsAndTheNearestMarkerToTheLastCompletedObjective)
{
    Vector3 at;
    ASSERT_TRUE(mission->squads.FindSpawnPoint(at, MissionSquads::SpawnAtStart));
    EXPECT_EQ(at, mission->level.map->startPosition);

    // Team 3 has one point; team 5 none.
    ASSERT_TRUE(mission->squads.FindSpawnPoint(at, 3));
    EXPECT_FLOAT_EQ(at.x, 200.0f);
    EXPECT_FALSE(mission->squads.FindSpawnPoint(at, 5));

    // A soldier a unit from the point at x 0 crowds it: team 2 spawns at x 100, and so does
    // "any point", whose least crowded points are x 100 and x 200 alike within the margin.
    SquadSetup setup;
    setup.Reset();
    for (std::uint8_t& member : setup.members)
        member = SquadSetup::EmptyMember;
    setup.members[0] = 0;
    setup.health[0] = 100;
    Squad* squad = mission->squads.CreateSquad(true, setup, false);
    ASSERT_EQ(squad->GetMemberCount(), 1);
    // So does one standing exactly on it, who has not moved since he spawned there.
    for (const Vector3& standing : {Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f)}) {
        squad->GetMember(0)->position = standing;
        for (int draw = 0; draw < 8; ++draw) {
            ASSERT_TRUE(mission->squads.FindSpawnPoint(at, 2));
            EXPECT_FLOAT_EQ(at.x, 100.0f) << standing.x;
            ASSERT_TRUE(mission->squads.FindSpawnPoint(at, MissionSquads::SpawnAtAnyMultistart));
            EXPECT_NE(at.x, 0.0f) << standing.x;
        }
    }

    // Near the last completed primary objective: the marker nearest to its trigger; without one
    // completed, the start point.
    MissionObjective reach;
    reach.kind = 0;
    reach.targets[0] = 7;
    mission->level.definition.objectives = {reach};
    ASSERT_TRUE(mission->squads.FindSpawnPoint(at, MissionSquads::SpawnNearObjective));
    EXPECT_EQ(at, mission->level.map->startPosition);
    mission->level.definition.objectives[0].completed = 1;
    ASSERT_TRUE(mission->squads.FindSpawnPoint(at, MissionSquads::SpawnNearObjective));
    EXPECT_FLOAT_EQ(at.x, 30.0f);
    EXPECT_FLOAT_EQ(at.z, 40.0f);

    // A single game starts at the start point whatever is asked.
    mission->session.SetRole(NetworkRole::SinglePlayer);
    ASSERT_TRUE(mission->squads.FindSpawnPoint(at, 3));
    EXPECT_EQ(at, mission->level.map->startPosition);
}

// A capture and a flag's points count the opponents who stand in their squads now: a member gone
// from a squad no longer counts, though its set-up still names him. Slot 2 plays on team 1.
TEST_F(SpawnPointTest, PointsPerOpponentCountTheMembersOfTheOtherTeamsSquadsAsTheyStand)
{
    const auto makeSquad = [this](int team, int members) {
        SquadSetup setup;
        setup.Reset();
        for (int i = 0; i < SquadSetup::MemberCount; ++i) {
            setup.members[i] = i < members ? std::uint8_t(i) : SquadSetup::EmptyMember;
            setup.health[i] = 100;
        }
        setup.team = std::uint8_t(team);
        Squad* squad = mission->squads.CreateSquad(true, setup, false);
        EXPECT_EQ(squad->GetMemberCount(), members);
        return squad;
    };
    ASSERT_TRUE(mission->roster.squads.empty()) << "the level made squads of its own";
    MissionRoster& roster = mission->roster;
    makeSquad(1, 4); // own team: never counted

    // Opponents come in squads of teams 2 and 3; capture 10 each (at most 50), a flag's points 3
    // each (at most 15), and the points taken off for team 0 count every squad, own one too.
    struct ScoreCase { int opponents; int capture; int perOpponent; };
    int standing = 0;
    for (const ScoreCase& c : {ScoreCase{0, 0, 0}, ScoreCase{4, 40, 12}, ScoreCase{6, 50, 15}, ScoreCase{7, 50, 15}}) {
        if (c.opponents > standing)
            makeSquad(2 + int(roster.squads.size()) % 2, c.opponents - standing);
        standing = c.opponents;
        std::memset(roster.scoreTable, 0, sizeof roster.scoreTable);
        EXPECT_EQ(roster.CountPlayersNotInTeam(1), c.opponents);
        roster.AddCaptureScore(2, 1);
        EXPECT_EQ(roster.GetScore(2), c.capture) << c.opponents;
        EXPECT_EQ(roster.GetTeamScore(1), c.capture);
        EXPECT_EQ(roster.AddPointsPerOpponent(2, 1), c.perOpponent);
        EXPECT_EQ(roster.GetScore(2), c.capture + c.perOpponent);
        roster.SubtractPointsPerOpponent(2, 0);
        EXPECT_EQ(roster.GetScore(2), c.capture + c.perOpponent - 3 * (c.opponents + 4)) << c.opponents;
        EXPECT_EQ(roster.GetTeamScore(1), c.capture + c.perOpponent);
        roster.AddCaptureScore(-1, 1); // slot -1 changes nothing
        EXPECT_EQ(roster.GetTeamScore(1), c.capture + c.perOpponent);
    }

    // One of the seven leaves his squad: six stand, whatever the set-up says.
    Squad* other = roster.squads.back().get();
    Player* gone = other->GetMember(0);
    other->RemoveMember(gone);
    EXPECT_EQ(other->setup.MemberTotal(), 1);
    EXPECT_EQ(roster.CountPlayersNotInTeam(1), 6);
    EXPECT_EQ(roster.CountPlayersNotInTeam(2), 8);
    other->AddMember(gone);
}
