// The demo campaign's landing zone and a battle map won through the real program as a player
// wins them, with keys and the mouse only: New Campaign, the route planned on the planning map,
// travel, and there the squad walked to the helicopter's beacon behind its leader, or the patrol
// met on the way shot down. The objective on the way is passed by with I (the farm's own test
// fights it out). Nothing decides a mission but the play: no cheat word, no result, health or
// position set by the test.
#include "app/program/ScreenTable.h"
#include "tests/menus/CampaignRoute.h"
#include "tests/mission/ScriptedPlay.h"

#include "campaign/model/CampaignModel.h"
#include "characters/body/Character.h"
#include "characters/player/Player.h"
#include "menus/campaign/CampaignAccess.h"
#include "menus/campaign/CampaignDebriefing.h"
#include "menus/campaign/CampaignScreen.h"
#include "menus/campaign/PlanningScreen.h"
#include "menus/flow/Debrief.h"
#include "mission/props/CharacterProps.h"
#include "mission/rules/Squad.h"
#include "world/map/MapObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A landing zone in game time, at most.
constexpr int kLandingZoneFrames = 3 * 60 * Seconds;

using campaignplay::Apart;

class CampaignLzPlayTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(program.Start("-win -w 800 -h 600 -nosound")) << programrun::ReadFile("q3D.log"); }
    void TearDown() override { EXPECT_EQ(program.ShutDown(), 0); }

    CampaignModel& Campaign() { return program.Campaign().GetModel(); }
    MissionState* Mission() const { return program.mission; }
    Player* Leader() const { return play.Leader(); }

    void PlanRoute() { campaignplay::PlanRoute(program, Campaign()); }

    // Travels fast along the route until a mission runs: rests are taken, the landing zone's
    // prompt (and a patrol's, when battles are taken) begins its mission, a change of the going
    // is taken as it comes (I would drop it), every other event and the objective are passed by
    // with I.
    void TravelToAMission(bool battles)
    {
        CampaignScreen* screen = program.Screens().Get<CampaignScreen>();
        for (int leg = 0; leg < 40 && program.State() != Mission(); ++leg) {
            ASSERT_EQ(program.State(), screen) << "leg " << leg;
            if (Campaign().screen.travelMode != CampaignModel::Fast) {
                ASSERT_TRUE(program.ClickWidget(screen->GetButton(CampaignScreen::FastSpeedButton)));
            }
            ASSERT_TRUE(program.RunUntil([&] { return Campaign().screen.promptShown || program.State() != screen; },
                                         120 * Seconds))
                << "the squad meets something on its route";
            if (program.State() != screen)
                continue;
            const int prompt = Campaign().screen.promptKind;
            const int pending = Campaign().Events().GetPendingEventType();
            if (prompt == CampaignModel::RestPrompt)
                ASSERT_TRUE(program.ClickWidget(screen->GetButton(CampaignScreen::RestYesButton)));
            else if (pending == 1 || pending == 2)
                program.Key(SDL_SCANCODE_SPACE);
            else if (prompt == CampaignModel::AtLZPrompt ||
                     (battles && Campaign().Events().GetPendingEventType() >= 6 && Campaign().Events().GetPendingEventType() <= 8))
                program.Key(SDL_SCANCODE_SPACE);
            else
                program.Key(SDL_SCANCODE_I);
        }
        ASSERT_EQ(program.State(), Mission());
        ASSERT_TRUE(program.RunUntil([&] { return Mission()->IsLevelRunning(); }, 10 * Seconds));
        play.mission = Mission();
        play.application = program.application;
        play.window = program.window;
        play.frame = 0;
    }

    std::vector<Player*> Mates() const
    {
        std::vector<Player*> mates;
        const Squad* squad = Mission()->roster.localSquad;
        for (int i = 0; squad && i < squad->GetMemberCount(); ++i)
            if (squad->GetMember(i) != Leader())
                mates.push_back(squad->GetMember(i));
        return mates;
    }

    // The leader walks towards the point, steering by the mouse, for the frames or until he is
    // within the distance of it.
    void WalkTowards(const Vector3& to, int frames, float within)
    {
        play.PushKey(SDL_SCANCODE_W, true);
        for (int i = 0; i < frames && !OutOfTime() && Apart(Leader()->position, to) >= within; ++i)
            play.FrameTowards(to, false);
        play.PushKey(SDL_SCANCODE_W, false);
        play.Turn();
    }

    bool Decided() const { return Mission()->GetMissionResult() != MissionResult::Running; }

    std::vector<Character*> LivingEnemies() const { return campaignplay::LivingEnemies(*Mission()); }

    bool OutOfTime() const { return play.frame >= kLandingZoneFrames || !Leader() || Leader()->health <= 0 || Decided(); }

    // The weapon turned on the enemy, a round a click, three clicks a second, a fresh magazine now
    // and then, until he falls or ten seconds have passed.
    void Fight(Character* enemy)
    {
        for (int i = 0; i < 300 && enemy->health > 0 && !OutOfTime(); ++i) {
            if (i > 6 && i % 10 < 2)
                play.PushButton(SDL_BUTTON_LEFT, i % 10 == 0);
            if (i % 150 == 149)
                play.Tap(SDL_SCANCODE_RETURN);
            play.FrameTowards(enemy->position + Vector3(0.0f, 1.5f, 0.0f), true);
        }
        play.PushButton(SDL_BUTTON_LEFT, false);
        play.Turn();
    }

    // Every enemy on the field sought out and shot: the nearest first, walked to within rifle
    // reach, fired on, closed in on when he still stands.
    void ClearTheField()
    {
        for (int round = 0; round < 40 && !OutOfTime(); ++round) {
            Character* nearest = nullptr;
            for (Character* enemy : LivingEnemies())
                if (!nearest ||
                    Apart(enemy->position, Leader()->position) < Apart(nearest->position, Leader()->position))
                    nearest = enemy;
            if (!nearest)
                return;
            const float reach = Apart(nearest->position, Leader()->position) > 90.0f
                                    ? 85.0f
                                    : Apart(nearest->position, Leader()->position) * 0.6f;
            if (Apart(nearest->position, Leader()->position) > 90.0f || round % 2 == 1)
                WalkTowards(nearest->position, 20 * Seconds, reach);
            if (!OutOfTime())
                Fight(nearest);
        }
    }

    std::string Where() const
    {
        std::ostringstream text;
        text << Mission()->session.missionFile << ": t=" << play.frame / Seconds << " s, result "
             << Mission()->GetMissionResult();
        if (Player* leader = Leader())
            text << "; leader at (" << leader->position.x << ", " << leader->position.z << ") health " << leader->health;
        for (Player* mate : Mates())
            text << "; mate at (" << mate->position.x << ", " << mate->position.z << ") health " << mate->health;
        for (Character* enemy : LivingEnemies())
            text << "; enemy at (" << enemy->position.x << ", " << enemy->position.z << ")";
        return text.str();
    }

    CampaignProgram program;
    ScriptedPlay play;
};

// The pick-up's landing zone reached from New Campaign and won as a player wins it: on a hot
// landing zone the riflemen there are fought out first, the mates firing along from where they
// see them; the mates leave the landing point behind their leader; then the squad walks to the
// beacon and the helicopter takes the living.
TEST_F(CampaignLzPlayTest, TheLandingZoneIsWonAsPlayedFromNewCampaign)
{
    ASSERT_TRUE(program.BeginCampaign()) << "stopped on another screen";
    PlanRoute();
    TravelToAMission(false);
    ASSERT_FALSE(HasFatalFailure());
    const std::string file = Mission()->session.missionFile;
    const bool hot = file == "Maps/coptermaps/LZhot_01.mis";
    ASSERT_TRUE(hot || file == "Maps/coptermaps/LZclear_01.mis") << file;
    ASSERT_EQ(Mission()->session.campaignMissionKind, CampaignModel::LZMap);
    ASSERT_NE(Leader(), nullptr);
    const std::vector<Player*> mates = Mates();
    ASSERT_EQ(mates.size(), 3u);
    std::vector<Vector3> landed;
    for (Player* mate : mates)
        landed.push_back(mate->position);

    play.Turn(15);
    play.Tap(SDL_SCANCODE_F); // the squad told to follow
    MapObject* beacon = Mission()->level.exitZones[0];
    ASSERT_NE(beacon, nullptr);
    const Vector3 start = Leader()->position;
    if (hot) {
        ASSERT_FALSE(LivingEnemies().empty()) << "a hot landing zone is held by the enemy";
        ClearTheField();
    }
    // A first stretch: every mate has left the landing point behind his leader.
    WalkTowards(beacon->GetPosition(), 12 * Seconds, 5.0f);
    for (std::size_t i = 0; i < mates.size(); ++i) {
        if (mates[i]->health > 0) {
            EXPECT_GT(Apart(mates[i]->position, landed[i]), 15.0f)
                << "mate " << i << " stays at the landing point; " << Where();
        }
    }
    // On to the beacon, where the leader waits for his men.
    WalkTowards(beacon->GetPosition(), kLandingZoneFrames, 3.0f);
    for (int i = 0; i < 60 * Seconds && !Decided(); ++i)
        play.Turn();
    EXPECT_GT(Apart(start, beacon->GetPosition()), 60.0f) << "the beacon is a walk away";
    const int result = Mission()->GetMissionResult();
    ASSERT_TRUE(result == MissionResult::Won || result == MissionResult::Escaped) << Where();
    if (!hot) {
        for (Player* mate : mates)
            EXPECT_GT(mate->health, 0) << Where();
    }

    EXPECT_TRUE(program.LeaveDecidedMission()) << Where();
}

// The first patrol met on the way fought out on its battle map: every enemy on the field sought
// out and shot by the leader, and the mission won once none stands. The fallen lie about the
// field, some of them near the leader: the patrol is neutralized, not evaded. A battle map is
// left over its edge, so its missing exit zone is no fault to log.
TEST_F(CampaignLzPlayTest, ABattleMapOnTheWayIsWonAsPlayed)
{
    ASSERT_TRUE(program.BeginCampaign()) << "stopped on another screen";
    PlanRoute();
    TravelToAMission(true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Mission()->session.campaignMissionKind, CampaignModel::BattleMap) << Mission()->session.missionFile;
    EXPECT_EQ(Mission()->level.exitZones[0], nullptr) << "a battle map is left over its edge";
    const std::string log = programrun::ReadFile("q3D.log");
    EXPECT_NE(log.find(Mission()->level.mapPath), std::string::npos) << "the log names the map it loads";
    EXPECT_EQ(log.find("has no exit zones"), std::string::npos) << log;
    ASSERT_NE(Leader(), nullptr);
    ASSERT_FALSE(LivingEnemies().empty());
    play.Turn(15);
    play.Tap(SDL_SCANCODE_F);
    ClearTheField();
    for (int i = 0; i < 3 * Seconds && !Decided(); ++i)
        play.Turn();
    ASSERT_EQ(Mission()->GetMissionResult(), MissionResult::Won) << Where();
    EXPECT_TRUE(LivingEnemies().empty());
    bool fallenNear = false;
    for (Character* character : Mission()->level.characters)
        fallenNear = fallenNear || (character->kind == Character::EnemyKind &&
                                    Apart(character->position, Leader()->position) < 5000.0f);
    EXPECT_TRUE(fallenNear) << "the riflemen fell within the reach of an evaded patrol";
    EXPECT_STREQ(Mission()->EndTitle(), "PATROL NEUTRALIZED");

    ASSERT_TRUE(program.LeaveDecidedMission());
    EXPECT_EQ(program.State(), program.Screens().Get<CampaignScreen>());
}

// A battle map's squad starts at one of the map's start points, and the battle is left over the
// nearest edge of its area as a player leaves it: the mates told to follow and to hold their fire,
// so that none stays behind to fight the patrol he makes out; the HUD warns of the edge as the
// leader nears it, and once the whole squad has followed him across, the battle is over with its
// patrol still standing.
TEST_F(CampaignLzPlayTest, ABattleMapIsLeftOverTheEdgeOfItsArea)
{
    ASSERT_TRUE(program.BeginCampaign()) << "stopped on another screen";
    PlanRoute();
    TravelToAMission(true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Mission()->session.campaignMissionKind, CampaignModel::BattleMap) << Mission()->session.missionFile;
    ASSERT_NE(Leader(), nullptr);
    const float* area = Mission()->level.playRectangle;
    ASSERT_TRUE(area[0] > -800.0f && area[3] < 800.0f) << "the battle has an area of its own";

    bool atAStart = false;
    int startPoints = 0;
    for (const PlayerStartProp* marker : PlayerStartPropList()) {
        ++startPoints;
        atAStart = atAStart || Apart(marker->object->GetPosition(), Leader()->position) < 0.5f;
    }
    EXPECT_GE(startPoints, 2);
    EXPECT_TRUE(atAStart) << Where();
    EXPECT_EQ(Mission()->Area().EdgeWarning(), nullptr) << "no edge is near at the start; " << Where();

    // The nearest edge, and a point beyond it where the leader waits for his men.
    const Vector3 start = Leader()->position;
    const float gaps[4] = {start.x - area[0], start.z - area[1], area[2] - start.x, area[3] - start.z};
    const int edge = int(std::min_element(std::begin(gaps), std::end(gaps)) - std::begin(gaps));
    const char* warnings[4] = {"Approaching Western area exit", "Approaching Southern area exit",
                               "Approaching Eastern area exit", "Approaching Northern area exit"};
    Vector3 beyond = start;
    (edge % 2 == 0 ? beyond.x : beyond.z) = area[edge] + (edge < 2 ? -28.0f : 28.0f);
    // How far a point lies inside that edge; below 0 beyond it.
    const auto inside = [&](const Vector3& at) {
        const float value = edge % 2 == 0 ? at.x : at.z;
        return edge < 2 ? value - area[edge] : area[edge] - value;
    };

    play.Turn(15);
    play.Tap(SDL_SCANCODE_F); // the squad told to follow
    play.Tap(SDL_SCANCODE_J); // and to hold its fire
    for (Player* mate : Mates())
        ASSERT_EQ(mate->fireMode, HoldFire);
    float warnedAt = 1.0e9f;
    const char* warned = nullptr;
    play.PushKey(SDL_SCANCODE_W, true);
    for (int i = 0; i < 60 * Seconds && !OutOfTime() && Apart(Leader()->position, beyond) >= 3.0f; ++i) {
        play.FrameTowards(beyond, false);
        if (!warned && (warned = Mission()->Area().EdgeWarning()))
            warnedAt = inside(Leader()->position);
    }
    play.PushKey(SDL_SCANCODE_W, false);
    ASSERT_NE(warned, nullptr) << "no warning on the way to the edge; " << Where();
    EXPECT_STREQ(warned, warnings[edge]);
    EXPECT_TRUE(warnedAt > 0.0f && warnedAt <= 25.0f) << "warned " << warnedAt << " units inside the edge";
    EXPECT_STREQ(Mission()->Area().EdgeWarning(), warnings[edge]) << "the warning stays beyond the edge";

    // The men follow their leader over the edge, and the battle is over.
    for (int i = 0; i < 60 * Seconds && !Decided(); ++i)
        play.Turn();
    ASSERT_EQ(Mission()->GetMissionResult(), MissionResult::Won) << Where();
    EXPECT_FALSE(LivingEnemies().empty()) << "the patrol was left, not fought";
    EXPECT_LT(inside(Leader()->position), 0.0f) << Where();
    for (Player* mate : Mates())
        if (mate->health > 0) {
            EXPECT_LT(inside(mate->position), 0.0f) << "a mate stayed in the area; " << Where();
        }

    ASSERT_TRUE(program.LeaveDecidedMission());
    EXPECT_EQ(program.State(), program.Screens().Get<CampaignScreen>());
}

} // namespace
