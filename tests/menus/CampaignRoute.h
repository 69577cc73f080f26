#pragma once
// What the campaign's play tests share: the route each of them plans on the planning map, and the
// enemies still standing on a mission's field.
#include "app/program/ScreenTable.h"
#include "tests/menus/CampaignProgram.h"
#include "tests/mission/ScriptedPlay.h"

#include "campaign/model/CampaignModel.h"
#include "characters/body/Character.h"
#include "menus/campaign/CampaignScreen.h"
#include "menus/campaign/PlanningScreen.h"
#include "mission/MissionState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace campaignplay {

inline float Apart(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The objective clicked on the planning map, then the far landing zone, and the route confirmed.
inline void PlanRoute(CampaignProgram& program, const CampaignModel& campaign)
{
    PlanningScreen* planning = program.Screens().Get<PlanningScreen>();
    ASSERT_EQ(program.State(), planning);
    const PlanningMapView& view = planning->GetView();
    const CampaignPlan& plan = campaign.GetPlan();
    const MapPoint2 origin = plan.GetOriginPosition();
    const auto click = [&](int x, int y) {
        const MapPoint2 at = view.MapToScreen(float(x), float(y));
        program.Click(int(at.x + 0.5f), int(at.y + 0.5f));
    };
    int lastLZ = -1;
    for (std::size_t i = 0; i < plan.GetEvents().size(); ++i) {
        const ::MapPoint& event = plan.GetEvents()[i];
        if (event.type == ::MapPoint::Objective)
            click(event.x, event.y);
        else if (event.type == ::MapPoint::LZ && (float(event.x) != origin.x || float(event.y) != origin.y))
            lastLZ = int(i);
    }
    ASSERT_GE(lastLZ, 0);
    while (int(plan.GetRoute().size()) + 1 < plan.GetFile().requiredWaypoints)
        click(plan.GetRoute().back().x + 40, plan.GetRoute().back().y + 25);
    click(plan.GetEvents()[std::size_t(lastLZ)].x, plan.GetEvents()[std::size_t(lastLZ)].y);
    ASSERT_TRUE(plan.CheckRoute()) << program.Screens().Get<PlanningScreen>()->RouteHint();
    ASSERT_TRUE(program.ClickWidget(planning->GetConfirmButton()));
    ASSERT_EQ(program.State(), program.Screens().Get<CampaignScreen>());
}

// The roster place of the squad member in the field: the n-th record of the squad fit to fight,
// as the campaign sends them; -1 without one.
inline int PlaceOfMember(const CampaignModel& campaign, int member)
{
    for (int place = 0, seen = 0; place < CampaignModel::SquadSize; ++place)
        if (campaign.Roster().GetSoldier(place).IsAvailable() && campaign.Roster().GetSoldier(place).health > 0 && seen++ == member)
            return place;
    return -1;
}

inline std::vector<Character*> LivingEnemies(const MissionState& mission)
{
    std::vector<Character*> enemies;
    for (Character* character : mission.level.characters)
        if (character->kind == Character::EnemyKind && character->health > 0 &&
            !(character->roles & Character::Inactive))
            enemies.push_back(character);
    return enemies;
}

// The controlled soldier walks at the nearest enemy with his weapon silent and stands in the open
// close by him until the enemy's fire brings him down, as a careless player loses a man; false
// when he still stands after the frames. The squad is left where it stands.
inline bool WalkIntoFire(ScriptedPlay& play, const MissionState& mission, int frames)
{
    Player* soldier = play.Leader();
    if (!soldier)
        return false;
    bool walking = false;
    for (int i = 0; i < frames && soldier->health > 0 && mission.GetMissionResult() == MissionResult::Running; ++i) {
        Character* nearest = nullptr;
        for (Character* enemy : LivingEnemies(mission))
            if (!nearest || Apart(enemy->position, soldier->position) < Apart(nearest->position, soldier->position))
                nearest = enemy;
        if (!nearest)
            break;
        const bool close = Apart(nearest->position, soldier->position) < 15.0f;
        if (walking == close) {
            walking = !close;
            play.PushKey(SDL_SCANCODE_W, walking);
        }
        play.FrameTowards(nearest->position + Vector3(0.0f, 1.5f, 0.0f), false);
    }
    play.PushKey(SDL_SCANCODE_W, false);
    play.Turn();
    return soldier->health <= 0;
}

} // namespace campaignplay
