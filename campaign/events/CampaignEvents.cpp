#include "campaign/events/CampaignEvents.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "campaign/map/PlanningMap.h"
#include "campaign/model/CampaignScreenState.h"
#include "campaign/roster/CampaignRoster.h"
#include "campaign/route/CampaignPlan.h"
#include "campaign/score/CampaignScoring.h"
#include "campaign/travel/CampaignTravel.h"
#include "engine/core/FormatText.h"
#include "engine/serial/SaveStream.h"

using Modes = CampaignModes;

void CampaignEvents::Load(const char* campaignName)
{
    char path[128];
    FormatText(path, "Maps/%s/RandomEvents.txt", campaignName);
    table.Load(path, random);
}

int CampaignEvents::Update(float minutes, int situation, int* chosenOut)
{
    return table.Update(minutes, situation, random, chosenOut);
}

void CampaignEvents::ClearPendingEvent()
{
    pendingEventType = 0;
    pendingEventIndex = -1;
}

bool CampaignEvents::EncounterTest(int& type, const Scene& scene)
{
    CampaignTravel& travel = scene.travel;
    if (travel.IsRaining()) {
        if (UniformRandom(random) < 0.5f) {
            scene.scoring.AddRouteCounter(CampaignScoring::EncountersAvoided);
            return false;
        }
        type = 6;
    }
    const PlanningMap& map = scene.plan.GetMap();
    float e = map.GetEnemyDensity(int(travel.GetSquadX()), int(travel.GetSquadY()));
    if (scene.screen.travelMode == Modes::Fast && map.GetMinSpeed() > 0.0f)
        e *= map.GetMaxSpeed() / map.GetMinSpeed();
    else if (scene.screen.travelMode == Modes::Normal && map.GetMidSpeed() > 0.0f)
        e *= map.GetMaxSpeed() / map.GetMidSpeed();
    if (UniformRandom(random) > e) {
        scene.scoring.AddRouteCounter(CampaignScoring::EncountersAvoided);
        return false;
    }
    return scene.roster.CountAvailableSquad() > 0;
}

bool CampaignEvents::Trigger(int type, int eventIndex, Scene scene, CampaignTimeStep* step)
{
    CampaignScreenState& screen = scene.screen;
    CampaignRoster& roster = scene.roster;
    constexpr int SquadSize = CampaignRoster::SquadSize;
    pendingEventType = type;
    pendingEventIndex = eventIndex;
    auto cancel = [&] {
        ClearPendingEvent();
        return false;
    };
    if (type == 0)
        return cancel();
    if (screen.travelMode == Modes::Sleeping && (random() & 1) == 0)
        return cancel();
    if (type >= 6 && type <= 8) {
        if (!EncounterTest(type, scene))
            return cancel();
        pendingEventType = type;
        if (screen.travelMode == Modes::Slow || screen.travelMode == Modes::Normal) {
            screen.travelMode = Modes::Normal;
            if (roster.CountAvailableSquad() > 0 && UniformRandom(random) < roster.GetSquadInfiltration() * 0.5f) {
                scene.scoring.AddRouteCounter(CampaignScoring::EncountersEvaded);
                ClearPendingEvent();
                screen.promptImage = "EventEvadedEnemy.tga";
                screen.promptShown = true;
                screen.promptKind = Modes::NoPrompt;
                if (step)
                    step->evaded = true;
                return true;
            }
        }
    }
    scene.scoring.AddRouteCounter(CampaignScoring::EventsTookPlace);
    switch (type) {
    case 3: {
        // Only a soldier who travels with the squad can be hurt: the dead and the missing keep
        // their status, or the debriefing's return to duty would raise them.
        int present[SquadSize], count = 0;
        for (int i = 0; i < SquadSize; ++i)
            if (roster.GetSoldier(i).IsAvailable())
                present[count++] = i;
        if (count == 0)
            break;
        SoldierRecord& record = roster.GetSoldier(present[random() % std::uint32_t(count)]);
        // A disabled soldier stays disabled: an injury heals by the next return to duty.
        if (record.status != SoldierRecord::Disabled)
            record.status = SoldierRecord::Injured;
        record.morale -= 1.0f;
        // An injury wounds; it never kills.
        record.health = std::max(1, record.health - (10 + int(random() % 10)));
        break;
    }
    case 4:
        // Under a clear sky there is no rain to stop: the event only speeds the squad on.
        scene.travel.SetRaining(false);
        break;
    case 5:
        roster.Refill(false, scene.firstAidName.c_str());
        break;
    case 6:
    case 7:
    case 8:
        for (int i = 0; i < SquadSize; ++i)
            if (roster.GetSoldier(i).IsUsed())
                roster.GetSoldier(i).morale -= 0.3f;
        break;
    case 9:
        if (eventIndex >= 0 && std::size_t(eventIndex) < table.GetEvents().size())
            screen.pendingMission = table.GetEvents()[std::size_t(eventIndex)].customMap;
        break;
    default: break;
    }
    // An event that took place is shown by its picture; one without a picture ("None") applies
    // without a word and the squad travels on. A travel condition stays in force after its prompt,
    // while it remains the pending event.
    screen.promptImage = eventIndex >= 0 && std::size_t(eventIndex) < table.GetEvents().size()
                             ? table.GetEvents()[std::size_t(eventIndex)].iconPath
                             : std::string();
    screen.promptKind = Modes::NoPrompt;
    screen.promptShown = !screen.promptImage.empty();
    return true;
}

void CampaignEvents::SaveTable(SaveStream& stream) const
{
    table.SaveState(stream);
}

void CampaignEvents::LoadTable(SaveStream& stream, const char* campaignName)
{
    char path[128];
    FormatText(path, "Maps/%s/RandomEvents.txt", campaignName);
    table.SetPath(path);
    table.LoadState(stream, random);
}

void CampaignEvents::SavePending(SaveStream& stream) const
{
    stream.WriteInt32(pendingEventType);
}

void CampaignEvents::LoadPending(SaveStream& stream)
{
    pendingEventType = stream.ReadInRange(0, 9, "pending event type");
    pendingEventIndex = -1;
}
