/*
 * Ties the campaign's parts into one model for the campaign screens and a running mission: roster,
 * travel, events, scoring, plan and the screen's state. AdvanceTime is the per-frame step. It
 * turns real seconds into campaign minutes by travel mode, lets travel, events and weather react,
 * then rests or moves the squad, and reaching a waypoint sets up the prompt from the point's
 * event. OnMissionEnded feeds a mission's result back into morale, scores, deaths and objectives.
 * The saved block writes and reads the parts in one fixed interleaved order.
 */
#include "campaign/model/CampaignModel.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "campaign/files/SavedFlag.h"
#include "engine/core/q3DError.h"

namespace {

float Clamp(float v, float low, float high)
{
    return v < low ? low : (v > high ? high : v);
}

} // namespace

CampaignModel::CampaignModel(CampaignRandom source)
    : random(std::move(source)), roster(random), travel(random), events(random)
{
}

void CampaignModel::SetRandom(CampaignRandom source)
{
    random = std::move(source);
    // Each part is handed the new source; without these calls the parts would keep drawing from
    // the old one.
    roster.SetRandom(random);
    travel.SetRandom(random);
    events.SetRandom(random);
}

// --- the files ---

void CampaignModel::LoadConstructionFiles()
{
    roster.LoadFiles();
    // Loading the files resets the roster and the clock. EnsureConstructionFilesKeepingRoster
    // loads the same files without this reset, so a roster restored from a save survives.
    ClearRoster();
    travel.LoadTerrainTypes();
    constructionFilesLoaded = true;
}

void CampaignModel::EnsureConstructionFiles()
{
    // Loads only once; later calls do nothing until the flag is cleared.
    if (!constructionFilesLoaded)
        LoadConstructionFiles();
}

void CampaignModel::EnsureConstructionFilesKeepingRoster()
{
    if (constructionFilesLoaded)
        return;
    roster.LoadFiles();
    travel.LoadTerrainTypes();
    constructionFilesLoaded = true;
}

void CampaignModel::ClearRoster()
{
    roster.Clear();
    travel.SetClock(0.0f);
}

void CampaignModel::LoadRoster(const SoldierFileContext& context, const std::function<void(const char*)>& showError)
{
    roster.LoadSoldierFiles(context, showError);
    // After the soldier files, the route counter and rain are reset and RestartMission refills the
    // squad and restarts travel.
    scoring.ResetRouteCounter(CampaignScoring::RouteShown);
    travel.SetRaining(false);
    RestartMission();
}

int CampaignModel::PlaceSoldier(const SoldierRecord& record, int slot)
{
    if (slot < 0)
        slot = screen.selectedPlace >= 0 ? screen.selectedPlace : 0;
    return roster.PlaceSoldier(record, slot);
}

// --- the flow ---

void CampaignModel::RestartMission(const char* firstAidName)
{
    roster.Refill(true, firstAidName);
    // The minutes travel.Restart returns are kept for the saved block, which accepts 0 or 360 to
    // 899 on load.
    screen.restartMinutes = travel.Restart(plan);
    events.ClearPendingEvent();
    scoring.Restart(plan.GetFlareCallCalls());
    // Clears any prompt and pending mission, so the screen resumes stopped and idle.
    screen.travelMode = Stopped;
    screen.promptShown = false;
    screen.promptKind = NoPrompt;
    screen.pendingMission.clear();
}

void CampaignModel::OnMissionEnded(int outcome, int missionKind, const bool (&tookPart)[SquadSize])
{
    for (int i = 0; i < SquadSize; ++i) {
        SoldierRecord& record = roster.GetSoldier(i);
        if (record.IsInRoster())
            record.morale = Clamp(record.morale + (outcome == 2 ? 2.0f : -3.0f), 0.0f, 10.0f);
    }
    bool anyAlive = false;
    for (int i = 0; i < SquadSize; ++i)
        if (tookPart[i] && roster.GetSoldier(i).health >= 1)
            anyAlive = true;
    // When no one who took part ends with health 1 or more, a destroyed squad is counted and
    // airstrikes are renewed. Outcome 4 becomes 1 and is counted as a failure below.
    if (!anyAlive) {
        scoring.AddStat(CampaignScore::TimesSquadDestroyed, 1.0f);
        scoring.RenewAirstrikes();
        if (outcome == 4)
            outcome = 1;
    }
    const bool failed = outcome == 1;
    const bool completed = outcome == 2;
    // Other outcomes, and mission kinds outside the three listed, add no count.
    if (failed || completed) {
        switch (missionKind) {
        case ObjectiveMission: scoring.AddStat(failed ? CampaignScore::MissionsFailed : CampaignScore::MissionsCompleted, 1.0f); break;
        case BattleMap: scoring.AddStat(failed ? CampaignScore::BattleMapsFailed : CampaignScore::BattleMapsCompleted, 1.0f); break;
        case LZMap: scoring.AddStat(failed ? CampaignScore::LZMapsFailed : CampaignScore::LZMapsCompleted, 1.0f); break;
        default: break;
        }
    }
    for (int i = 0; i < SquadSize; ++i) {
        SoldierRecord& record = roster.GetSoldier(i);
        // Each soldier who took part and ended below 1 health is marked killed in action, which
        // also clears the squad-killed flag.
        if (tookPart[i] && record.health < 1 && record.IsUsed()) {
            record.status = SoldierRecord::KilledInAction;
            scoring.ClearSquadKilledFlag();
        }
    }
    // Between missions the injured and those in training come back to duty; the campaign screen
    // says so when it comes back.
    if (roster.ReturnSoldiersToDuty())
        screen.returnedToDuty = true;
    // Only objectives at the squad's exact whole-pixel position are touched. Outcome 3 completes
    // the objective here, although the counts above record no completed mission for it.
    if (missionKind == ObjectiveMission) {
        const int squadX = int(travel.GetSquadX()), squadY = int(travel.GetSquadY());
        for (MapPoint& event : plan.GetEvents()) {
            if (event.type != MapPoint::Objective || event.x != squadX || event.y != squadY)
                continue;
            if (failed)
                screen.failedAtObjective = true;
            else if (outcome >= 2 && outcome != 4)
                event.type = MapPoint::CompletedObjective;
        }
    }
}

CampaignModel::TimeStep CampaignModel::AdvanceTime(float dt)
{
    TimeStep step;
    // No time passes while a prompt shows or for a negative or non-finite dt; the step comes back
    // empty.
    if (screen.promptShown || !std::isfinite(dt) || dt < 0.0f)
        return step;
    // A frame longer than a quarter second advances as a 1 ms frame instead of jumping the clock.
    if (dt > 0.25f)
        dt = 0.001f;
    // Travelling, 0.1 s becomes 24 campaign minutes, and sleeping doubles that to 48. Stopped, m =
    // dt / 60, so a real minute of waiting is one campaign minute.
    float m = dt * 240.0f;
    if (screen.travelMode == Stopped)
        m = dt / 60.0f;
    if (screen.travelMode == Sleeping)
        m *= 2.0f;
    // Read before the minutes are added, so the test below can see the clock cross 20:00 in this
    // step.
    const int hourBefore = travel.GetCampaignHour(plan);
    travel.AddMinutes(m);
    step.minutes = m;

    if (screen.travelMode != Stopped) {
        travel.CheckTerrain(plan);
        const int h = travel.GetCampaignHour(plan);
        // Prompts only on the step that goes from below hour 20 to 20 or later, and only while
        // travelling.
        if (screen.travelMode != Resting && screen.travelMode != Sleeping && hourBefore < 20 && h >= 20) {
            screen.promptKind = RestPrompt;
            screen.promptShown = true;
            step.restPrompt = true;
        }
        // Sleep ends on its own once the hour lies between 7 and 19.
        if (screen.travelMode == Sleeping && h >= 7 && h < 20) {
            screen.travelMode = Stopped;
            step.wokeUp = true;
        }
        int chosen = -1;
        const int eventType = events.Update(m, travel.GetSituation(plan, screen.travelMode), &chosen);
        // The event is recorded in the step only when Trigger accepts it.
        if (eventType != 0 && TriggerEvent(eventType, chosen, &step)) {
            step.eventType = eventType;
            step.eventIndex = chosen;
        }
    }

    // Weather advances in every mode, Stopped included.
    if (travel.UpdateWeather(m, plan))
        step.weatherChanged = true;

    if (screen.travelMode == Resting || screen.travelMode == Sleeping)
        ApplyRest(m);
    else if (screen.travelMode >= Fast && screen.travelMode <= Slow)
        MoveSquad(m, step);
    return step;
}

void CampaignModel::ApplyRest(float m)
{
    float hours = m / 60.0f;
    float moraleGain = m * 0.0025f;
    if (screen.travelMode == Sleeping) {
        // Sleeping doubles hours on top of the minutes already doubled in AdvanceTime. A 0.1 s
        // frame gives 0.4 hours resting but 1.6 sleeping.
        hours *= 2.0f;
        moraleGain *= 2.0f;
    }
    int gain;
    if (hours < 1.0f)
        gain = UniformRandom(random) < hours ? 1 : 0;
    else
        gain = int(hours);
    roster.Rest(gain, moraleGain);
    // Resting ends by itself once the squad is fit; sleeping goes on until the waking hour.
    if (screen.travelMode == Resting && roster.IsSquadFit())
        screen.travelMode = Stopped;
}

void CampaignModel::MoveSquad(float m, TimeStep& step)
{
    if (plan.GetRoute().empty()) {
        screen.travelMode = Stopped;
        return;
    }
    // Move returns true when the squad reaches the route's first point.
    if (travel.Move(m, plan, screen.travelMode, events.GetPendingEventType()))
        ArriveAtWaypoint(&step);
}

void CampaignModel::ArriveAtWaypoint(TimeStep* step)
{
    std::vector<MapPoint>& route = plan.GetRoute();
    if (route.empty())
        return;
    // Copied before the erase, which would leave a reference to the front dangling.
    const MapPoint point = route.front();
    route.erase(route.begin());
    travel.SetSquadPosition(float(point.x), float(point.y));
    if (step)
        step->arrived = true;
    const int index = plan.FindEventAt(point.x, point.y, true);
    // A waypoint without an event only moves the squad.
    if (index < 0)
        return;
    if (step)
        step->arrivedEvent = index;
    const MapPoint& event = plan.GetEvents()[std::size_t(index)];
    switch (event.type) {
    case MapPoint::ResupplyPoint:
        screen.pendingMission = event.mission;
        screen.promptImage = event.image2;
        // Without a second picture the point gives its mission and no prompt.
        screen.promptShown = !screen.promptImage.empty();
        screen.promptKind = NoPrompt;
        break;
    case MapPoint::LZ:
        screen.pendingMission = event.mission;
        screen.promptImage = "EventAtLZ.tga";
        screen.promptKind = AtLZPrompt;
        screen.promptShown = true;
        break;
    case MapPoint::Objective:
        screen.pendingMission = event.mission;
        // Falls back to the default picture when the event has no second image.
        screen.promptImage = event.image2[0] ? event.image2 : "EventAtObjective.tga";
        screen.promptKind = AtObjectivePrompt;
        screen.promptShown = true;
        break;
    default: break;
    }
}

CampaignEvents::Scene CampaignModel::EventScene()
{
    // An unset firstAidName callback gives an empty name.
    return CampaignEvents::Scene{roster, travel, scoring, plan, screen, firstAidName ? firstAidName() : std::string()};
}

bool CampaignModel::TriggerEvent(int type, int eventIndex, TimeStep* step)
{
    return events.Trigger(type, eventIndex, EventScene(), step);
}

bool CampaignModel::IsMedalEarned(int medal, int record) const
{
    return scoring.IsMedalEarned(medal, record, roster, plan);
}

std::int64_t CampaignModel::AwardCampaignMedals()
{
    return scoring.AwardCampaignMedals(roster, plan);
}

void CampaignModel::LoadRandomEvents()
{
    events.Load(plan.GetCampaignName());
}

// --- saved blocks ---

void CampaignModel::SaveBlocks(SaveStream& stream) const
{
    // The plan block goes first; LoadBlocks reads the two blocks in the same order.
    plan.SaveBlock(stream);
    SaveBlock(stream);
}

void CampaignModel::LoadBlocks(SaveStream& stream)
{
    // Read into a copy, so a block that fails part-way leaves the campaign as it was.
    auto loaded = std::make_unique<CampaignModel>(*this);
    loaded->plan.LoadBlock(stream, false, random);
    loaded->LoadBlock(stream);
    *this = std::move(*loaded);
}

// The block interleaves the parts' pieces with the screen's state; its layout is that of the
// saved games already written.
void CampaignModel::SaveBlock(SaveStream& stream) const
{
    // An inactive campaign writes only this flag.
    stream.WriteBool(IsActive());
    if (!IsActive())
        return;
    events.SaveTable(stream);
    scoring.SaveAirstrikes(stream);
    travel.SaveClock(stream);
    // Each write here must match the read at the same position in LoadBlock.
    stream.WriteInt32(screen.routeDisplay[0]);
    stream.WriteInt32(screen.routeDisplay[1]);
    stream.WriteUInt8(screen.routeDisplayByte);
    travel.SaveSquadPosition(stream);
    stream.WriteInt32(screen.travelMode);
    stream.WriteInt32(screen.restartMinutes);
    stream.WriteInt32(screen.shownTab);
    stream.WriteInt32(screen.squadSubView);
    roster.Save(stream);
    stream.WriteInt32(screen.selectedPlace);
    stream.WriteInt32(screen.selectedSlot);
    events.SavePending(stream);
    travel.SaveWeather(stream);
    scoring.SaveTallies(stream);
    scoring.SaveFlareCalls(stream);
    stream.WriteInt32(screen.screenInt2);
    stream.WriteUInt8(screen.screenByte);
    travel.SaveOrigin(stream);
    // One flag per objective event in the plan's order. Loading relies on the plan block just read
    // holding the same events.
    for (const MapPoint& event : plan.GetEvents())
        if (event.type == MapPoint::Objective || event.type == MapPoint::CompletedObjective)
            stream.WriteBool(event.type == MapPoint::CompletedObjective);
}

void CampaignModel::LoadBlock(SaveStream& stream)
{
    // An inactive campaign only resets the clock.
    if (!ReadByteFlag(stream, "campaign-running flag")) {
        travel.SetClock(0.0f);
        return;
    }
    // The table is reloaded from the campaign folder the planning block restored: the saved
    // game carries only its countdown.
    events.LoadTable(stream, plan.GetCampaignName());
    scoring.LoadAirstrikes(stream);
    travel.LoadClock(stream);
    screen.routeDisplay[0] = stream.ReadInt32();
    screen.routeDisplay[1] = stream.ReadInt32();
    screen.routeDisplayByte = stream.ReadUInt8();
    travel.LoadSquadPosition(stream, plan);
    // Accepts only values from Sleeping to Stopped, the two ends of the mode range.
    screen.travelMode = stream.ReadInRange(Sleeping, Stopped, "travel mode");
    // 0 in a campaign saved before its first restart.
    screen.restartMinutes = stream.ReadInt32();
    // 360 to 899 minutes are 6:00 to 14:59; any other non-zero value is refused.
    if (screen.restartMinutes != 0 && (screen.restartMinutes < 360 || screen.restartMinutes > 899))
        throw q3DError("Saved campaign: restart minutes %d are outside 360 to 899", screen.restartMinutes);
    screen.shownTab = stream.ReadInRange(0, 1, "shown tab");
    screen.squadSubView = stream.ReadInRange(0, 1, "squad sub-view");
    roster.Load(stream);
    // -1 means no place is selected.
    screen.selectedPlace = stream.ReadInRange(-1, RosterSize - 1, "selected roster place");
    screen.selectedSlot = stream.ReadInRange(-1, SoldierRecord::SlotCount - 1, "selected slot");
    events.LoadPending(stream);
    travel.LoadWeather(stream);
    scoring.LoadTallies(stream);
    scoring.LoadFlareCalls(stream);
    screen.screenInt2 = stream.ReadInt32();
    screen.screenByte = stream.ReadUInt8();
    travel.LoadOrigin(stream);
    // Completed objectives are matched too, so a flag is read for each objective, done or not.
    for (MapPoint& event : plan.GetEvents())
        if (event.type == MapPoint::Objective || event.type == MapPoint::CompletedObjective)
            event.type = ReadByteFlag(stream, "objective-completed flag") ? MapPoint::CompletedObjective
                                                                          : MapPoint::Objective;
    // Prompts are not saved, so a loaded game starts with none showing.
    screen.promptShown = false;
    screen.promptKind = NoPrompt;
}
