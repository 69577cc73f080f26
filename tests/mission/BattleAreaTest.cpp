// A campaign battle's play rectangle, read from the text file beside its mission, and the squad's
// start drawn among the map's start points: the readers on their own, then the real loader on the
// demo data, alone and through the campaign.
#include "tests/mission/DemoLevelFixture.h"
#include "tests/mission/MapPropsFixture.h"
#include "tests/support/ErrorText.h"

#include "campaign/CampaignState.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "mission/files/AreaFile.h"
#include "mission/loading/SquadStart.h"
#include "mission/props/CharacterProps.h"
#include "platform/os/Path.h"
#include "world/map/MapDescription.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using AreaRectangle = std::array<float, 4>;

constexpr AreaRectangle kDefaultArea = {-800.0f, -800.0f, 800.0f, 800.0f};

AreaRectangle AreaOf(const float (&rectangle)[4]) { return {rectangle[0], rectangle[1], rectangle[2], rectangle[3]}; }

void WriteAreaText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The four values read, or the error's text; the rectangle starts from a marker value, so that a
// refused file is seen to leave it alone.
std::string ReadArea(const std::string& text, AreaRectangle& read)
{
    WriteAreaText("area.txt", text);
    PackFileHandle file(PackFileOpen("area.txt", "rt"));
    EXPECT_TRUE(file);
    float rectangle[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    const std::string error = ErrorText([&] { ReadAreaFile(file.get(), "Maps/x/area.txt", rectangle); });
    read = AreaOf(rectangle);
    return error;
}

TEST(AreaFileReadTest, TheFourValuesOrTheParameterAtFault)
{
    const struct {
        const char* text;
        AreaRectangle rectangle; // when read
        const char* error;       // when refused
    } cases[] = {
        // Comments, blank lines, trailing commas and CRLF line ends are the config reader's.
        {"// west, south, east, north\n-250\n\n-240, \r\n 230.5\r\n220 // north\n", {-250.0f, -240.0f, 230.5f, 220.0f}, nullptr},
        {"-10\n-10\n10\n10\nextra lines are ignored\n", {-10.0f, -10.0f, 10.0f, 10.0f}, nullptr},
        {"", {}, "Invalid data in Maps/x/area.txt.  First parameter."},
        {"-250\n", {}, "Invalid data in Maps/x/area.txt.  Second parameter."},
        {"-250\n-240\n", {}, "Invalid data in Maps/x/area.txt.  Third parameter."},
        {"-250\n-240\n230\n// the fourth line lost\n", {}, "Invalid data in Maps/x/area.txt.  Fourth parameter."},
        // A value that is no number, or no finite one, is as bad as none.
        {"west\n-240\n230\n220\n", {}, "Invalid data in Maps/x/area.txt.  First parameter."},
        {"-250\nnan\n230\n220\n", {}, "Invalid data in Maps/x/area.txt.  Second parameter."},
        {"-250\n-240\n1e39\n220\n", {}, "Invalid data in Maps/x/area.txt.  Third parameter."},
        // A maximum at or before its minimum leaves no ground to play on.
        {"-250\n-240\n-250\n220\n", {}, "Invalid data in Maps/x/area.txt.  Third parameter."},
        {"-250\n-240\n230\n-300\n", {}, "Invalid data in Maps/x/area.txt.  Fourth parameter."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        AreaRectangle read{};
        const std::string error = ReadArea(c.text, read);
        if (c.error) {
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(read, (AreaRectangle{1.0f, 2.0f, 3.0f, 4.0f})) << "a refused file changes nothing";
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(read, c.rectangle);
        }
    }
}

TEST(AreaFileReadTest, TheFileIsTheMissionsNameWithTxt)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Maps/battlemaps/Grass_01.mpb", "Maps/battlemaps/Grass_01.txt"},
        {"Maps\\coptermaps\\LZhot_01.mis", "Maps\\coptermaps\\LZhot_01.txt"},
        {"Maps/v1.2/field", "Maps/v1.2/field.txt"},
        {"field.a.mis", "field.a.txt"},
    };
    for (const auto& [mission, area] : cases)
        EXPECT_EQ(AreaFilePath(mission), area) << mission;
}

// Three start points at their own places and headings, made in this order (the registry lists the
// newest first), beside a map whose own start is elsewhere.
class SquadStartChoiceTest : public MapPropsTest {
protected:
    void SetUp() override
    {
        map.startPosition = Vector3(5.0f, 1.0f, -5.0f);
        map.startRotation = Vector3(0.0f, 0.5f, 0.0f);
        const float places[3][2] = {{100.0f, 20.0f}, {-40.0f, 60.0f}, {12.0f, -90.0f}};
        for (int i = 0; i < 3; ++i) {
            TestObject& marker = Object("Start");
            marker.place.position = Vector3(places[i][0], 30.0f + float(i), places[i][1]);
            const float yaw = 0.4f * float(i + 1);
            marker.place.rotation = Quaternion(0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f));
            marker.Add<PlayerStartProp>(PlayerStartPropFactory, "playerstart");
        }
    }

    MapDescription map;
};

TEST_F(SquadStartChoiceTest, ABattleDrawsOneOfTheStartPointsByTheDrawModTheirCount)
{
    ASSERT_EQ(PlayerStartPropList().GetCount(), 3);
    // Draws and the object made at that place in the list: the newest first.
    const std::pair<std::uint32_t, int> draws[] = {{0, 2}, {1, 1}, {2, 0}, {3, 2}, {7, 1}, {4294967295u, 2}};
    for (const auto& [draw, made] : draws) {
        int calls = 0;
        const SquadStart start = ChooseSquadStart(map, PlayerStartPropList(), true, [&, d = draw] {
            ++calls;
            return d;
        });
        const TestObject& marker = *objects[std::size_t(made)];
        EXPECT_EQ(calls, 1);
        EXPECT_FLOAT_EQ(start.position.x, marker.place.position.x) << draw;
        EXPECT_FLOAT_EQ(start.position.y, marker.place.position.y + 6.0f) << draw;
        EXPECT_FLOAT_EQ(start.position.z, marker.place.position.z) << draw;
        const Matrix3 turned = marker.GetRotation();
        for (int i = 0; i < 9; ++i)
            EXPECT_FLOAT_EQ(start.rotation.m[i], turned.m[i]) << draw;
    }
}

TEST_F(SquadStartChoiceTest, OtherLevelsAndMapsWithoutStartPointsUseTheMapsStartAndDrawNothing)
{
    int calls = 0;
    const auto draw = [&] {
        ++calls;
        return 1u;
    };
    const Matrix3 heading = Matrix3().FromEulerAngles(0.0f, 0.5f, 0.0f);
    const auto atMapStart = [&](const SquadStart& start) {
        EXPECT_FLOAT_EQ(start.position.x, 5.0f);
        EXPECT_FLOAT_EQ(start.position.y, 1.0f);
        EXPECT_FLOAT_EQ(start.position.z, -5.0f);
        for (int i = 0; i < 9; ++i)
            EXPECT_FLOAT_EQ(start.rotation.m[i], heading.m[i]);
    };
    atMapStart(ChooseSquadStart(map, PlayerStartPropList(), false, draw));
    objects.clear();
    ASSERT_EQ(PlayerStartPropList().GetCount(), 0);
    atMapStart(ChooseSquadStart(map, PlayerStartPropList(), true, draw));
    EXPECT_EQ(calls, 0) << "the generator is drawn only to choose among start points";
}

// The real loader on the demo data: a mission of this test's own on the clear landing zone's map,
// and the campaign's battle maps.
class BattleAreaLevelTest : public DemoLevelTest {
protected:
    void TearDown() override
    {
        Campaign().GetModel().ClearRoster();
        DemoLevelTest::TearDown();
    }

    bool NoticeShown(const std::string& text) const
    {
        for (const Application::Notice& notice : App()->GetNotices())
            if (notice.text == text)
                return true;
        return false;
    }

    // The battle met at the campaign's first objective, where the enemy is dense, loaded as the
    // campaign loads it.
    MissionState* LoadCampaignBattle(std::uint32_t seed)
    {
        CampaignState& campaign = Campaign();
        CampaignModel& model = campaign.GetModel();
        model.GetPlan().SetCampaign("Campaign1", false, model.GetRandom());
        campaign.LoadRoster();
        model.Travel().SetRaining(false);
        model.screen.travelMode = CampaignModel::Fast;
        const MapPoint objective = model.GetPlan().GetEvents()[1];
        model.Travel().SetSquadPosition(float(objective.x), float(objective.y));
        seedMT(seed);
        std::srand(seed);
        EXPECT_TRUE(model.TriggerEvent(6, 3));
        EXPECT_TRUE(campaign.BeginPendingEvent());
        MissionState* mission = Mission();
        EXPECT_TRUE(mission->HasLoadedLevel()) << Log();
        EXPECT_EQ(mission->session.campaignMissionKind, CampaignModel::BattleMap);
        return mission;
    }
};

TEST_F(BattleAreaLevelTest, ALandingZoneTakesItsRectangleFromTheFileBesideItsMission)
{
    // Beside the data's folders, not in them: those lead into the shared generated data set.
    fs::create_directories("Area");
    std::ifstream demo(std::string(BEXAL_DATA_DIR) + "/Maps/coptermaps/LZclear_01.mis", std::ios::binary);
    WriteBytes("Area/lz.mis", std::vector<std::uint8_t>(std::istreambuf_iterator<char>(demo), {}));
    const struct {
        int kind;
        const char* text; // null: no area file
        AreaRectangle rectangle;
        const char* error; // the loader's error, shown and logged
        const char* logged;
    } cases[] = {
        {2, "-150\n-120\n140\n160\n", {-150.0f, -120.0f, 140.0f, 160.0f}, nullptr, nullptr},
        // A mission that is no campaign battle keeps the defaults, whatever lies beside it; so
        // does a battle map's kind while no campaign runs.
        {0, "-150\n-120\n140\n160\n", kDefaultArea, nullptr, nullptr},
        {1, "-150\n-120\n140\n160\n", kDefaultArea, nullptr, nullptr},
        {2, nullptr, kDefaultArea, nullptr, "Can't load Area/lz.txt.  Using defaults."},
        {2, "-150\n-120\n", {}, "Invalid data in Area/lz.txt.  Third parameter.", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << (c.text ? c.text : "no file"));
        fs::remove("Area/lz.txt");
        if (c.text)
            WriteText("Area/lz.txt", c.text);
        const std::size_t logBefore = Log().size();
        // The mission's kind as its starter asks for it after the new game's reset.
        MissionState* mission = Mission();
        mission->ResetForNewGame();
        ASSERT_TRUE(mission->LoadMission("Area/lz.mis"));
        mission->TakeCampaignRequests(c.kind, 0, nullptr, nullptr, nullptr);
        // A load that fails is shown, as the screens that start one show it.
        try {
            mission->BeginLevel();
        } catch (const q3DError& error) {
            App()->ShowMessageText(8000, error.GetText());
        }
        const std::string log = Log().substr(logBefore);
        if (c.error) {
            EXPECT_FALSE(mission->IsLevelRunning());
            EXPECT_EQ(log.find("Load Time"), std::string::npos) << log;
            EXPECT_TRUE(NoticeShown(c.error));
            EXPECT_NE(log.find(c.error), std::string::npos) << log;
            continue;
        }
        ASSERT_TRUE(mission->IsLevelLoaded()) << log;
        EXPECT_EQ(AreaOf(mission->level.playRectangle), c.rectangle);
        EXPECT_EQ(log.find("Using defaults") != std::string::npos, c.logged != nullptr) << log;
        EXPECT_NE(log.find(c.logged ? c.logged : "Load Time"), std::string::npos) << log;
    }
    Mission()->ResetForNewGame();
}

// A battle met as an encounter of state 6 brings the map's reinforcements; one of another state,
// or a battle map's kind while no campaign runs, holds them back. A new game forgets what the
// campaign asked of its mission: its kind, its reinforcement state, its weather and its light.
TEST_F(BattleAreaLevelTest, ABattlesReinforcementsFollowItsEncounterAndANewGameForgetsTheCampaignsRequests)
{
    MissionState* mission = LoadCampaignBattle(1);
    ASSERT_TRUE(mission->HasLoadedLevel());
    EXPECT_EQ(mission->session.campaignReinforcementState, 6);
    MapCharacterRules rules = mission->CharacterRules();
    EXPECT_TRUE(rules.campaignFirstKind);
    EXPECT_EQ(rules.reinforcementState, 6);
    EXPECT_TRUE(mission->links.weatherRequested);
    EXPECT_TRUE(mission->links.timeOfDayRequested);

    // The campaign is left: a battle map's kind no longer holds anything back.
    Campaign().GetModel().ClearRoster();
    EXPECT_FALSE(mission->CharacterRules().campaignFirstKind);

    mission->UnloadLevel();
    mission->ResetForNewGame();
    EXPECT_EQ(mission->session.campaignMissionKind, 0);
    EXPECT_EQ(mission->session.campaignReinforcementState, 0);
    EXPECT_FALSE(mission->links.weatherRequested);
    EXPECT_FALSE(mission->links.timeOfDayRequested);
    rules = mission->CharacterRules();
    EXPECT_FALSE(rules.campaignFirstKind);
    EXPECT_EQ(rules.reinforcementState, 0);
}

// The demo campaign's battle maps carry their area files and start points: the battle takes the
// rectangle of the file beside its map, and its squad starts at one of the map's start points,
// not always the same one.
TEST_F(BattleAreaLevelTest, ACampaignBattleStartsAtOneOfItsStartPointsInsideItsArea)
{
    std::set<std::string> battles;
    std::set<int> startsUsed;
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        MissionState* mission = LoadCampaignBattle(seed);
        ASSERT_TRUE(mission->HasLoadedLevel());
        const std::string battle = mission->session.missionFile;
        battles.insert(battle);

        // The area file beside the map, as the generator wrote it.
        const std::optional<std::string> areaFile = platform::os::ResolvePath(AreaFilePath(battle.c_str()));
        ASSERT_TRUE(areaFile) << AreaFilePath(battle.c_str());
        std::ifstream file(*areaFile);
        AreaRectangle written{};
        std::string line;
        for (int i = 0; i < 4 && std::getline(file, line);)
            if (!line.empty() && line[0] != '/')
                written[std::size_t(i++)] = std::stof(line);
        EXPECT_EQ(AreaOf(mission->level.playRectangle), written);
        EXPECT_NE(AreaOf(mission->level.playRectangle), kDefaultArea);

        std::vector<Vector3> starts;
        for (const PlayerStartProp* marker : PlayerStartPropList())
            starts.push_back(marker->object->GetPosition());
        ASSERT_GE(starts.size(), 2u) << battle;
        Player* leader = mission->roster.localSquad ? mission->roster.localSquad->GetMember(0) : nullptr;
        ASSERT_NE(leader, nullptr);
        int at = -1;
        for (std::size_t i = 0; i < starts.size(); ++i)
            if (Distance2D(leader, starts[i].x, starts[i].z) < 0.5f)
                at = int(i);
        ASSERT_GE(at, 0) << "the leader stands at (" << leader->position.x << ", " << leader->position.z << ")";
        startsUsed.insert(at);
        const float* r = mission->level.playRectangle;
        for (int m = 0; m < mission->roster.localSquad->GetMemberCount(); ++m) {
            const Vector3 p = mission->roster.localSquad->GetMember(m)->position;
            EXPECT_TRUE(p.x > r[0] + 25.0f && p.x < r[2] - 25.0f && p.z > r[1] + 25.0f && p.z < r[3] - 25.0f)
                << "member " << m << " starts near an edge, at (" << p.x << ", " << p.z << ")";
        }
        mission->UnloadLevel();
        Campaign().GetModel().ClearRoster();
    }
    EXPECT_GT(startsUsed.size(), 1u) << "every battle started at the same point";
}

} // namespace
