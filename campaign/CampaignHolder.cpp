#include "campaign/CampaignHolder.h"

#include "campaign/CampaignState.h"

CampaignHolder::CampaignHolder(MissionState& mission, Application& application, ItemRegistry& items)
    : mission(mission), application(application), items(items)
{
}

CampaignHolder::~CampaignHolder() = default;

CampaignState& CampaignHolder::Get()
{
    if (!campaign)
        campaign = std::make_unique<CampaignState>(mission, application, items);
    return *campaign;
}
