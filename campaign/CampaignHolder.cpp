/*
 * Keeps references to the missions, application and item registry, and builds the CampaignState
 * from them on the first Get, keeping it until the holder is destroyed.
 */
#include "campaign/CampaignHolder.h"

#include "campaign/CampaignState.h"

CampaignHolder::CampaignHolder(CampaignMissions& missions, Application& application, ItemRegistry& items)
    : missions(missions), application(application), items(items)
{
}

CampaignHolder::~CampaignHolder() = default;

CampaignState& CampaignHolder::Get()
{
    if (!campaign)
        campaign = std::make_unique<CampaignState>(missions, application, items);
    return *campaign;
}
