/*
 * Gives the campaign its side of the mission state, mostly by forwarding to the mission's own
 * calls for the link, the reset, the loading, the level start and the result. SetSoldier writes a
 * member's name into both the name entries and the mission definition. TakeCampaignRequests stores
 * the kind, the reinforcement state and the weather and time-of-day callbacks.
 */
#include "mission/MissionState.h"

#include <cstdio>
#include <utility>

void MissionState::InstallCampaign(CampaignLink* link) { links.campaign = link; }

void MissionState::WithdrawCampaign(CampaignLink* link)
{
    if (links.campaign == link)
        links.campaign = nullptr;
}

void MissionState::SetSoldier(int member, const char* name, const char* model, int voice)
{
    // snprintf bounded by each field's own size cuts a longer name to fit and keeps it terminated.
    std::snprintf(level.nameEntries[member], sizeof level.nameEntries[member], "%s", name);
    std::snprintf(level.definition.soldierNames[member], sizeof level.definition.soldierNames[member], "%s", name);
    if (model && model[0])
        std::snprintf(level.definition.soldierModels[member], sizeof level.definition.soldierModels[member], "%s", model);
    level.definition.soldierValues[member] = voice;
}

void MissionState::ResetForCampaignMission()
{
    ResetForNewGame();
    level.definition.Reset();
}

bool MissionState::LoadCampaignMission(const char* path) { return LoadMission(path); }

void MissionState::TakeCampaignRequests(int kind, int reinforcementState, std::function<bool()> raining,
                                        std::function<int()> timeOfDay)
{
    session.campaignReinforcementState = reinforcementState;
    links.weatherRequested = std::move(raining);
    links.timeOfDayRequested = std::move(timeOfDay);
    session.campaignMissionKind = kind;
}

GameState& MissionState::MissionScreen() { return *this; }
void MissionState::BeginCampaignLevel() { BeginLevel(); }
int MissionState::CampaignMissionResult() const { return GetMissionResult(); }
int MissionState::CampaignMissionKind() const { return session.campaignMissionKind; }
