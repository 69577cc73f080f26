#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "campaign/events/CampaignEvents.h"
#include "campaign/model/CampaignRandom.h"
#include "campaign/model/CampaignScreenState.h"
#include "campaign/roster/CampaignRoster.h"
#include "campaign/roster/SoldierFile.h"
#include "campaign/roster/SoldierRecord.h"
#include "campaign/route/CampaignPlan.h"
#include "campaign/score/CampaignScoring.h"
#include "campaign/travel/CampaignTravel.h"
#include "engine/serial/SaveStream.h"

// The campaign's model, apart from every screen. It composes the campaign's parts, which callers
// reach directly: the roster (soldiers, training, equipment), the clock and travel, the random
// events and the scoring; beside them the current campaign's plan and the screen's state. What
// the model itself does is the flow that spans the parts: a step of campaign time, a mission's
// start and end, a restart, and the saved block that carries them all.
class CampaignModel : public CampaignModes {
public:
    static constexpr int RosterSize = CampaignRoster::Size;
    static constexpr int SquadSize = CampaignRoster::SquadSize;

    using ScreenState = CampaignScreenState;
    using TimeStep = CampaignTimeStep;

    explicit CampaignModel(CampaignRandom random = SharedCampaignRandom());

    // Every part draws from the same source.
    void SetRandom(CampaignRandom source);
    const CampaignRandom& GetRandom() const { return random; }

    // --- the parts ---
    CampaignRoster& Roster() { return roster; }
    const CampaignRoster& Roster() const { return roster; }
    CampaignTravel& Travel() { return travel; }
    const CampaignTravel& Travel() const { return travel; }
    CampaignEvents& Events() { return events; }
    const CampaignEvents& Events() const { return events; }
    CampaignScoring& Scoring() { return scoring; }
    const CampaignScoring& Scoring() const { return scoring; }
    CampaignPlan& GetPlan() { return plan; }
    const CampaignPlan& GetPlan() const { return plan; }
    ScreenState screen;
    // Set when the campaign is chosen from the user missions, cleared by a new campaign.
    bool continueFlag = false;
    // The item name of the "First Aid Kit" definition (empty without one), for the resupply
    // event's refill; the campaign's owner, who holds the item definitions, answers it.
    std::function<std::string()> firstAidName;

    // A campaign runs while its clock is above 0.
    bool IsActive() const { return travel.IsActive(); }

    // --- the files ---
    // "GameData/Items/defloadout.txt", the soldier models, "GameData/Campaign/RandomNames.txt"
    // and "Maps/BattleMaps/TerrainTypes.txt"; q3DError as the files' messages say. The roster is
    // emptied and the campaign stopped.
    void LoadConstructionFiles();
    // LoadConstructionFiles unless they were read already: whatever first needs them (a new
    // campaign, a soldier file) reads them.
    void EnsureConstructionFiles();
    // The same files for a campaign that a saved game brought in: its roster stays as loaded.
    void EnsureConstructionFilesKeepingRoster();
    // Every roster place empty and the campaign stopped.
    void ClearRoster();
    // Reads the 29 soldier files (Roster().LoadSoldierFiles), forgets the route shown and the
    // rain, and restarts the mission.
    void LoadRoster(const SoldierFileContext& context, const std::function<void(const char*)>& showError);
    // Puts a record into a roster place, slot -1 meaning the selected place (or 0); an empty
    // record dismisses (Roster().PlaceSoldier). Returns the place used.
    int PlaceSoldier(const SoldierRecord& record, int slot);

    // --- the flow ---
    // The squad at the origin LZ, everyone refilled, the clock at 0.0001, the counters, kills and
    // route counters zeroed, the bonus flags set, the allowances renewed.
    void RestartMission(const char* firstAidName = "");
    // After a mission: morale, losses, counters. outcome as the mission result (1 lost, 2 won,
    // 3 escaped, 4 surrendered); tookPart says which squad members were in the field.
    void OnMissionEnded(int outcome, int missionKind, const bool (&tookPart)[SquadSize]);
    // One frame of campaign time: dt seconds of real time (above 0.25 counts as 0.001).
    TimeStep AdvanceTime(float dt);
    // Applies a random or waypoint event to the campaign's parts; whether it took place.
    bool TriggerEvent(int type, int eventIndex, TimeStep* step = nullptr);
    // The squad reaches the first route point.
    void ArriveAtWaypoint(TimeStep* step = nullptr);
    // The medals of the squad's roster places, by the plan's medal scores.
    bool IsMedalEarned(int medal, int record) const;
    // The final score, added to the game total; then the medal awards of the squad.
    std::int64_t AwardCampaignMedals();
    // Loads "Maps/%s/RandomEvents.txt" of the current campaign.
    void LoadRandomEvents();

    // --- saved blocks ---
    // The planning block, then the campaign block.
    void SaveBlocks(SaveStream& stream) const;
    // Reads both blocks; the model is replaced only when the whole was read, so a bad block
    // changes nothing. q3DError names what was wrong.
    void LoadBlocks(SaveStream& stream);
    void SaveBlock(SaveStream& stream) const;
    void LoadBlock(SaveStream& stream);

private:
    CampaignEvents::Scene EventScene();
    void ApplyRest(float minutes);
    void MoveSquad(float minutes, TimeStep& step);

    CampaignRandom random;
    CampaignRoster roster;
    CampaignTravel travel;
    CampaignEvents events;
    CampaignScoring scoring;
    CampaignPlan plan;
    bool constructionFilesLoaded = false;
};
