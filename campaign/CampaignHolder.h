#pragma once

#include <memory>

class Application;
class CampaignState;
class ItemRegistry;
class CampaignMissions;

// The program's campaign, made when first asked for: a single mission that never reaches the
// campaign runs without one (no campaign skills, no campaign counters), as it always did. It hands
// the campaign what it does with the in-game state it runs its missions in, the application and
// the program's item definitions, which all outlive it.
class CampaignHolder {
public:
    CampaignHolder(CampaignMissions& missions, Application& application, ItemRegistry& items);
    ~CampaignHolder();
    CampaignHolder(const CampaignHolder&) = delete;
    CampaignHolder& operator=(const CampaignHolder&) = delete;

    // The campaign, made on the first call.
    CampaignState& Get();
    // The campaign when it was made already, else null (nothing is made).
    CampaignState* Made() const { return campaign.get(); }

private:
    CampaignMissions& missions;
    Application& application;
    ItemRegistry& items;
    std::unique_ptr<CampaignState> campaign;
};
