// The demo campaign's missions won through the real program as a player wins them, with keys and
// the mouse only: New Campaign, the briefing, the route planned on the planning map, travel, and
// each mission the route brings fought out on its field (the objectives taken, the enemy shot, the
// squad walked to the pick-up beacon; a man shot down there hands the command to the next with
// Tab, as the screen tells the player). Nothing decides a mission but the play: no cheat word, no
// result and no health set by the test. The script reads where everybody stands to choose its
// next key, as a player looks.
#include "app/program/ScreenTable.h"
#include "tests/menus/CampaignRoute.h"
#include "tests/mission/ScriptedPlay.h"

#include "campaign/model/CampaignModel.h"
#include "campaign/model/CampaignScore.h"
#include "characters/body/Character.h"
#include "characters/player/Player.h"
#include "menus/campaign/CampaignAccess.h"
#include "menus/campaign/CampaignDebriefing.h"
#include "menus/campaign/CampaignScreen.h"
#include "menus/campaign/PlanningScreen.h"
#include "menus/common/ShowImageState.h"
#include "menus/flow/Briefing.h"
#include "menus/flow/Debrief.h"
#include "menus/front/HighScores.h"
#include "menus/front/MainMenu.h"
#include "mission/props/TriggerProps.h"
#include "mission/props/destruction/DestroyableProp.h"
#include "mission/rules/Squad.h"
#include "world/PickResult.h"
#include "world/World.h"
#include "world/map/MapObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

// A campaign mission in game time, at most.
constexpr int kCampaignMissionFrames = 4 * 60 * Seconds;
// Enemies nearer than this that have noticed the squad are fought before the leader goes on.
constexpr float kThreatReach = 130.0f;
// One passed by before is fought again this near: he is in sight and in reach of the leader.
constexpr float kCloseReach = 50.0f;
// Enemies farther than this are fought lying down: a steadier aim, and less of the leader to hit.
constexpr float kLieDownBeyond = 30.0f;

using campaignplay::Apart;

class CampaignWinPlayTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(program.Start("-win -w 800 -h 600 -nosound")) << programrun::ReadFile("q3D.log"); }
    void TearDown() override { EXPECT_EQ(program.ShutDown(), 0); }

    CampaignModel& Campaign() { return program.Campaign().GetModel(); }
    MissionState* Mission() const { return program.mission; }

    void PlanRoute() { campaignplay::PlanRoute(program, Campaign()); }

    // Travels fast along the route and fights out every mission met, until the campaign's
    // debriefing, or until the stop condition holds between two legs.
    void Travel(const std::function<bool()>& stop = {})
    {
        CampaignScreen* screen = program.Screens().Get<CampaignScreen>();
        for (int leg = 0; leg < 40 && program.State() != program.Screens().Get<CampaignDebriefing>(); ++leg) {
            if (stop && stop())
                return;
            if (program.State() == program.Screens().Get<PlanningScreen>()) {
                PlanRoute();
                continue;
            }
            ASSERT_EQ(program.State(), screen) << "leg " << leg;
            if (Campaign().screen.travelMode != CampaignModel::Fast) {
                ASSERT_TRUE(program.ClickWidget(screen->GetButton(CampaignScreen::FastSpeedButton)));
            }
            ASSERT_TRUE(program.RunUntil([&] { return Campaign().screen.promptShown || program.State() != screen; },
                                         120 * Seconds))
                << "the squad meets something on its route";
            if (program.State() != screen)
                continue;
            if (Campaign().screen.promptKind == CampaignModel::RestPrompt) {
                ASSERT_TRUE(program.ClickWidget(screen->GetButton(CampaignScreen::RestYesButton)));
                continue;
            }
            program.Key(SDL_SCANCODE_SPACE);
            if (program.State() == Mission()) {
                PlayMission();
                if (HasFatalFailure())
                    return;
            }
        }
    }

    // --- the hands on the field ---

    Player* Leader() const { return play.Leader(); }
    bool OutOfTime() const
    {
        return play.frame >= missionEnd || Leader() == nullptr ||
               Mission()->GetMissionResult() != MissionResult::Running;
    }

    std::vector<Character*> LivingEnemies() const { return campaignplay::LivingEnemies(*Mission()); }

    // A soldier shot down in a fight: the player takes command of the next living man with Tab,
    // as the screen tells him, and fights on. False when no one is left to command.
    bool InCommand()
    {
        if (!Leader())
            return false;
        if (Leader()->health > 0)
            return true;
        Squad* squad = Mission()->roster.localSquad;
        bool standing = false;
        for (int m = 0; squad && m < squad->GetMemberCount(); ++m)
            standing = standing || squad->GetMember(m)->health > 0;
        if (!standing || Mission()->GetMissionResult() != MissionResult::Running)
            return false;
        play.PushKey(SDL_SCANCODE_W, false);
        play.PushButton(SDL_BUTTON_LEFT, false);
        play.Tap(SDL_SCANCODE_TAB, 5);
        return Leader() && Leader()->health > 0;
    }

    // The nearest living enemy that has noticed the squad, within the reach; null without one. One
    // passed by is left alone until the leader comes close to him: he is not walked past.
    Character* Threat() const
    {
        Character* nearest = nullptr;
        const Vector3 at = Leader()->position;
        for (Character* enemy : LivingEnemies()) {
            const float apart = Apart(enemy->position, at);
            if (enemy->alerted && (!passedBy.count(enemy) || apart < kCloseReach) && apart < kThreatReach &&
                (!nearest || apart < Apart(nearest->position, at)))
                nearest = enemy;
        }
        return nearest;
    }

    // The weapon turned on the enemy, a round a click, three clicks a second, until it falls; one
    // that ten seconds of fire do not bring down (out of sight behind a rise) is passed by. An
    // enemy at range is fought lying down (Z), and the leader stands up again (C) to go on.
    void Fight(Character* enemy)
    {
        const bool lieDown = Apart(enemy->position, Leader()->position) > kLieDownBeyond;
        if (lieDown)
            play.Tap(SDL_SCANCODE_Z, 20);
        for (int i = 0; i < 300 && enemy->health > 0 && play.frame < missionEnd && Leader() &&
                        Leader()->health > 0;
             ++i) {
            if (i > 6 && i % 10 < 2)
                play.PushButton(SDL_BUTTON_LEFT, i % 10 == 0);
            if (i % 150 == 149) // a fresh magazine now and then
                play.Tap(SDL_SCANCODE_RETURN);
            play.FrameTowards(enemy->position + Vector3(0.0f, 1.5f, 0.0f), true);
        }
        play.PushButton(SDL_BUTTON_LEFT, false);
        play.Turn();
        if (lieDown && Leader())
            play.Tap(SDL_SCANCODE_C, 10);
        if (enemy->health > 0 && Leader() && Leader()->health > 0)
            passedBy.insert(enemy);
    }

    // Runs the leader to within the distance of the point, steering by the mouse, and stops to
    // fight whoever comes at the squad on the way; false when the mission's time ran out. Held
    // up (a wall between him and the point), he steps aside as a player walks round a corner:
    // a few seconds square to his way, to one side and then the other, before he makes for the
    // point again.
    bool RunTo(const Vector3& to, float within = 5.0f)
    {
        Vector3 last = Leader()->position;
        int still = 0, detours = 0;
        while (!OutOfTime() && InCommand()) {
            if (Character* enemy = Threat()) {
                play.PushKey(SDL_SCANCODE_W, false);
                Fight(enemy);
                continue;
            }
            if (Apart(Leader()->position, to) < within)
                break;
            // At a walk: the squad keeps up with its leader.
            play.PushKey(SDL_SCANCODE_W, true);
            play.FrameTowards(to, false);
            still = Apart(Leader()->position, last) < 0.05f ? still + 1 : 0;
            last = Leader()->position;
            if (still >= Seconds)
                StepAside(to, detours++);
        }
        play.PushKey(SDL_SCANCODE_W, false);
        play.Turn();
        return play.frame < missionEnd;
    }

    void StepAside(const Vector3& to, int detour)
    {
        Vector3 way = to - Leader()->position;
        way.y = 0.0f;
        way.Normalize();
        const Vector3 side = Vector3(way.z, 0.0f, -way.x) * (detour / 2 % 2 ? -1.0f : 1.0f);
        const Vector3 aside = Leader()->position + side * (12.0f + 12.0f * float(detour % 4)) - way * 3.0f;
        for (int i = 0; i < 6 * Seconds && Apart(Leader()->position, aside) > 2.0f && !OutOfTime(); ++i)
            play.FrameTowards(aside, false);
    }

    // The crosshair laid on the object by the mouse; false when it never got there.
    bool AimAt(MapObject* object, const Vector3& point)
    {
        const auto onTarget = [&] {
            HitResult ray;
            PickResult hit;
            return Mission()->GetCenterRay(ray) && Mission()->level.world->Pick(ray, &hit, 200.0f, nullptr) &&
                   hit.object == object;
        };
        for (int i = 0; i < 150 && !onTarget() && play.frame < missionEnd; ++i)
            play.FrameTowards(point, true);
        return onTarget();
    }

    // Every enemy on the field sought out and shot: the way a clearing mission is won.
    void ClearTheField()
    {
        for (int round = 0; round < 40 && !OutOfTime() && InCommand(); ++round) {
            Character* nearest = nullptr;
            for (Character* enemy : LivingEnemies())
                if (!nearest || Apart(enemy->position, Leader()->position) < Apart(nearest->position, Leader()->position))
                    nearest = enemy;
            if (!nearest)
                return;
            passedBy.clear();
            if (Apart(nearest->position, Leader()->position) > 90.0f)
                RunTo(nearest->position, 85.0f);
            else if (!OutOfTime())
                Fight(nearest);
            if (nearest->health > 0 && !OutOfTime())
                RunTo(nearest->position, Apart(nearest->position, Leader()->position) * 0.6f);
        }
    }

    // The objectives in their order: a trigger of the place walked to, one of use used with E, a
    // destroyable shot from a safe distance until it goes.
    void TakeTheObjectives()
    {
        for (const MissionObjective& objective : Mission()->level.definition.objectives) {
            const int id = objective.targets[0];
            TriggerProp* trigger = FindTrigger(id);
            ASSERT_NE(trigger, nullptr) << id;
            const Vector3 at = trigger->object->GetPosition();
            if (trigger->triggerType == 0) {
                for (int tries = 0; tries < 5 && !Mission()->IsTriggerFired(id) && !OutOfTime(); ++tries)
                    RunTo(at, trigger->radius * 0.5f);
            } else if (trigger->triggerType == 2 || trigger->triggerType == 3) {
                RunTo(at, 4.0f);
                ASSERT_TRUE(AimAt(trigger->object, at + Vector3(0.0f, 4.0f, 0.0f))) << Where();
                play.Tap(SDL_SCANCODE_E, 3);
            } else if (trigger->triggerType == 1) {
                auto* destroyable = static_cast<DestroyableProp*>(trigger->object->FindProp(&DestroyablePropFactory));
                ASSERT_NE(destroyable, nullptr);
                // Back along the way the squad came, well clear of the blast.
                Vector3 away = Leader()->position - at;
                away.y = 0.0f;
                away.Normalize();
                RunTo(at + away * 45.0f, 5.0f);
                const Vector3 middle = at + Vector3(0.0f, 3.0f, 0.0f);
                ASSERT_TRUE(AimAt(trigger->object, middle)) << Where();
                play.Tap(SDL_SCANCODE_X);
                for (int i = 0; i < 1800 && !destroyable->destroyed && !OutOfTime(); ++i) {
                    if (i % 300 == 299) {
                        play.PushButton(SDL_BUTTON_LEFT, false);
                        play.Tap(SDL_SCANCODE_RETURN, 60);
                    }
                    if (i % 10 < 2)
                        play.PushButton(SDL_BUTTON_LEFT, i % 10 == 0);
                    play.FrameTowards(middle, true);
                }
                play.PushButton(SDL_BUTTON_LEFT, false);
                play.Tap(SDL_SCANCODE_C, 3);
            }
            ASSERT_TRUE(Mission()->IsTriggerFired(id)) << "objective trigger " << id << "; " << Where();
        }
    }

    // The leader walks into the pick-up zone and waits there for the squad.
    void MakeThePickUp()
    {
        MapObject* exit = Mission()->level.exitZones[0];
        ASSERT_NE(exit, nullptr);
        RunTo(exit->GetPosition(), 3.0f);
        for (int i = 0; i < 60 * Seconds && !OutOfTime() && InCommand(); ++i) {
            if (Character* enemy = Threat())
                Fight(enemy);
            play.Turn();
        }
    }

    // The mission running now played out to its win; Escape leaves it for the debriefing, whose
    // Return goes back to the campaign.
    void PlayMission()
    {
        MissionState* mission = Mission();
        ASSERT_TRUE(program.RunUntil([&] { return mission->IsLevelRunning(); }, 10 * Seconds));
        play.mission = mission;
        play.application = program.application;
        play.window = program.window;
        play.frame = 0;
        missionEnd = kCampaignMissionFrames;
        passedBy.clear();
        timesOfDay.push_back(mission->level.world ? mission->level.world->timeOfDay : -1);
        const int kind = mission->session.campaignMissionKind;
        const std::string file = mission->session.missionFile;
        played.push_back(file);
        ++missionsByKind[kind];
        ASSERT_NE(Leader(), nullptr);
        Squad* squad = mission->roster.localSquad;
        ASSERT_NE(squad, nullptr);
        const auto began = std::chrono::steady_clock::now();
        const int healthLostBefore = Campaign().Scoring().GetCounter(CampaignScore::HealthLost);
        std::vector<int> healthBefore;
        for (int m = 0; m < squad->GetMemberCount(); ++m)
            healthBefore.push_back(squad->GetMember(m)->health);
        play.Turn(15);
        if (loseAMan && fallen.empty() && !LivingEnemies().empty()) {
            LoseTheLeader();
            if (HasFatalFailure())
                return;
        }
        play.Tap(SDL_SCANCODE_F);
        if (kind == CampaignModel::BattleMap) {
            ClearTheField();
        } else {
            TakeTheObjectives();
            if (HasFatalFailure())
                return;
            // Whoever still watches the pick-up is dealt with before the squad walks in.
            ClearTheField();
            MakeThePickUp();
        }
        if (HasFatalFailure())
            return;
        // The health every member lost, the mates' as the leader's, is the campaign's "Health Lost";
        // a killing blow counts whole, beyond the health it found.
        int healthLost = 0;
        for (int m = 0; m < squad->GetMemberCount(); ++m)
            healthLost += healthBefore[std::size_t(m)] - squad->GetMember(m)->health;
        EXPECT_EQ(Campaign().Scoring().GetCounter(CampaignScore::HealthLost) - healthLostBefore, healthLost) << Where();
        const int result = mission->GetMissionResult();
        PlayedMission record{file, kind, play.frame / Seconds,
                             std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(),
                             result, {}};
        if (Squad* squad = mission->roster.localSquad)
            for (int m = 0; m < squad->GetMemberCount(); ++m)
                if (squad->GetMember(m)->health <= 0)
                    record.lost.push_back(mission->level.nameEntries[m]);
        account.push_back(record);
        ASSERT_TRUE(result == MissionResult::Won || result == MissionResult::Escaped) << file << ": " << Where();
        ASSERT_TRUE(program.LeaveDecidedMission()) << file << ": " << Where();
        // Once the mission is decided its rain falls by the machine's own frame time, drawing from
        // the shared generator: seeded again, the travel that follows replays alike on any machine.
        seedMT(std::uint32_t(100 + played.size()));
    }

    // A careless leader: he leaves his men behind, holding position and their fire, walks into
    // the enemies' fire with his weapon silent and falls there. The campaign takes his death to
    // heart at once (the others' morale falls by 2), and Tab gives the command to the next man,
    // who sets the squad free to fire and fights the mission out.
    void LoseTheLeader()
    {
        Squad* squad = Mission()->roster.localSquad;
        const int member = squad->IndexOf(Leader());
        ASSERT_GE(member, 0);
        std::vector<float> morale;
        for (int m = 0; m < squad->GetMemberCount(); ++m)
            morale.push_back(Campaign().Roster().GetSoldier(campaignplay::PlaceOfMember(Campaign(), m)).morale);
        const int menLost = Campaign().Scoring().GetCounter(CampaignScore::MenLost);
        play.Tap(SDL_SCANCODE_H);
        play.Tap(SDL_SCANCODE_J);
        ASSERT_TRUE(campaignplay::WalkIntoFire(play, *Mission(), 120 * Seconds)) << Where();
        fallen = Mission()->level.nameEntries[member];
        play.Turn(Seconds);
        ASSERT_EQ(Mission()->GetMissionResult(), MissionResult::Running) << "three men still stand";
        EXPECT_GE(Campaign().Scoring().GetCounter(CampaignScore::MenLost), menLost + 1) << "a mate near him may fall as well";
        for (int m = 0; m < squad->GetMemberCount(); ++m)
            if (m != member && squad->GetMember(m)->health > 0) {
                EXPECT_LE(Campaign().Roster().GetSoldier(campaignplay::PlaceOfMember(Campaign(), m)).morale,
                          std::max(0.0f, morale[std::size_t(m)] - 2.0f) + 0.001f)
                    << "member " << m;
            }
        play.Tap(SDL_SCANCODE_TAB, 5);
        ASSERT_TRUE(Leader() && Leader()->health > 0) << Where();
        EXPECT_NE(squad->IndexOf(Leader()), member);
        play.Tap(SDL_SCANCODE_G);
    }

    std::string Where() const
    {
        std::ostringstream text;
        text << (played.empty() ? std::string() : played.back());
        if (Player* leader = Leader())
            text << ": leader at (" << leader->position.x << ", " << leader->position.z << ") with health "
                 << leader->health;
        text << ", objective " << Mission()->GetCurrentObjective() << ", result " << Mission()->GetMissionResult()
             << ", t=" << play.frame / Seconds << " s";
        for (Character* enemy : LivingEnemies())
            text << "; enemy at (" << enemy->position.x << ", " << enemy->position.z << ")";
        if (Squad* squad = Mission()->roster.localSquad)
            for (int i = 1; i < squad->GetMemberCount(); ++i)
                text << "; mate " << i << " at (" << squad->GetMember(i)->position.x << ", "
                     << squad->GetMember(i)->position.z << ") with health " << squad->GetMember(i)->health
                     << " in state " << squad->GetMember(i)->state;
        return text.str();
    }

    // What each mission played cost, for the whole campaign's account.
    struct PlayedMission {
        std::string file;
        int kind;
        int gameSeconds;
        double realSeconds;
        int result;
        std::vector<std::string> lost;
    };

    CampaignProgram program;
    ScriptedPlay play;
    bool loseAMan = false; // the first leader who meets the enemy walks into his fire
    std::string fallen;
    std::vector<PlayedMission> account;
    int missionEnd = kCampaignMissionFrames;
    std::set<const Character*> passedBy;
    std::vector<std::string> played;
    std::map<int, int> missionsByKind;
    std::vector<int> timesOfDay; // of each mission played, as its world was lit
};

// The first campaign's objective mission, the farm, won as played from New Campaign: the
// farmhouse taken past its riflemen and the whole squad walked to the pick-up beacon, back on
// the campaign with the objective done. The campaign's clock brings the squad there at night,
// where the campaign's riflemen still make a squad out at the range of a fight.
TEST_F(CampaignWinPlayTest, TheFarmIsWonAsPlayedFromNewCampaign)
{
#ifdef __SANITIZE_ADDRESS__
    // About a minute of play in the plain build is several minutes under the sanitizers, for code
    // the shorter campaign play-through already runs there; the plain suite plays it.
    GTEST_SKIP() << "a minute of play: the plain suite runs it";
#endif
    ASSERT_TRUE(program.BeginCampaign()) << "stopped on another screen";
    PlanRoute();
    Travel([&] { return missionsByKind[CampaignModel::ObjectiveMission] > 0; });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(played.size(), 1u) << "no battle on the way to the farm with this seed";
    EXPECT_EQ(played[0], "Maps/Campaign1/Objective.mis");
    ASSERT_EQ(timesOfDay.size(), 1u);
    EXPECT_EQ(timesOfDay[0], 1) << "the farm is played at night with this seed";
    EXPECT_TRUE(program.State() == program.Screens().Get<CampaignScreen>() || program.State() == program.Screens().Get<PlanningScreen>());
    bool done = false;
    for (const ::MapPoint& event : Campaign().GetPlan().GetEvents())
        done = done || event.type == ::MapPoint::CompletedObjective;
    EXPECT_TRUE(done) << "the farm counts as taken on the campaign's map";
}

// The whole first campaign won as played, from New Campaign to the high-score entry, with a man
// lost in a fight on the way and counted: the farm's leader walks into the riflemen's fire and
// falls, the next man takes the command, and every mission the route brings is fought out by the
// hands above. The account of each mission is printed.
TEST_F(CampaignWinPlayTest, TheWholeCampaignIsWonAsPlayedToTheHighScoreEntry)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "a minute and more of play: the plain suite runs it";
#endif
    const auto began = std::chrono::steady_clock::now();
    loseAMan = true;
    ASSERT_TRUE(program.BeginCampaign()) << "stopped on another screen";
    const std::string campaignName = Campaign().GetPlan().GetCampaignName();
    PlanRoute();
    // Back on the campaign screen after the fight, the fallen man is shown killed in action.
    Travel([&] { return !fallen.empty(); });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(program.State(), program.Screens().Get<CampaignScreen>());
    for (int i = 0; i < CampaignModel::RosterSize; ++i)
        if (Campaign().Roster().GetSoldier(i).name == fallen) {
            EXPECT_EQ(Campaign().Roster().GetSoldier(i).health, 0);
        }
    Travel();
    for (const PlayedMission& mission : account) {
        std::string lost;
        for (const std::string& name : mission.lost)
            lost += (lost.empty() ? "" : ", ") + name;
        std::printf("[campaign] %-36s kind %d result %d: %4d s of play, %6.1f s real; lost: %s\n",
                    mission.file.c_str(), mission.kind, mission.result, mission.gameSeconds, mission.realSeconds,
                    lost.empty() ? "none" : lost.c_str());
    }
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(program.State(), program.Screens().Get<CampaignDebriefing>());
    EXPECT_GE(missionsByKind[CampaignModel::ObjectiveMission], 1);
    EXPECT_GE(missionsByKind[CampaignModel::LZMap], 1);

    // The man who fell is counted and shown killed in action.
    ASSERT_FALSE(fallen.empty()) << "no mission with an enemy on the way";
    bool found = false;
    for (int i = 0; i < CampaignModel::RosterSize; ++i)
        if (Campaign().Roster().GetSoldier(i).name == fallen) {
            found = true;
            EXPECT_EQ(Campaign().Roster().GetSoldier(i).status, SoldierRecord::KilledInAction);
            // His kit stayed where he fell: the record lists none of it.
            for (int slot = 1; slot < SoldierRecord::SlotCount; ++slot)
                EXPECT_EQ(CampaignScreen::ItemCaption(Campaign().Roster().GetSoldier(i), slot), "") << "slot " << slot;
        }
    EXPECT_TRUE(found) << fallen;
    int menLost = 0;
    const std::int64_t menLostPoints = Campaign().Scoring().GetCounterScore(CampaignScore::MenLost, &menLost);
    EXPECT_GE(menLost, 1);
    EXPECT_EQ(menLostPoints, -200 * std::int64_t(menLost)) << "the debriefing's \"Men Lost\" line";
    std::printf("[campaign] men lost %d, AI squad mates lost %d, health lost %d, enemies killed %d\n", menLost,
                Campaign().Scoring().GetCounter(CampaignScore::AISquadmatesLost), Campaign().Scoring().GetCounter(CampaignScore::HealthLost),
                Campaign().Scoring().GetCounter(CampaignScore::EnemiesKilled));

    program.Turn(2 * Seconds);
    program.Key(SDL_SCANCODE_SPACE);
    const std::int64_t final = program.Screens().Get<CampaignDebriefing>()->FinalScore();
    program.Key(SDL_SCANCODE_SPACE);
    ASSERT_EQ(program.State(), program.Screens().Get<EnterHighScoreState>()) << "a first score enters the empty table";
    for (SDL_Scancode key : {SDL_SCANCODE_P, SDL_SCANCODE_L, SDL_SCANCODE_Y})
        program.Key(key);
    program.Key(SDL_SCANCODE_RETURN);
    EXPECT_TRUE(program.Screens().Get<HighScores>()->IsHighScore(campaignName, std::int32_t(final)));
    std::printf("[campaign] final score %lld entered; %.0f s real in all\n", static_cast<long long>(final),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
}

} // namespace
