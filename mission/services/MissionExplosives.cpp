#include "mission/services/MissionExplosives.h"

#include "mission/services/CampaignLink.h"
#include "mission/services/MissionLevelHost.h"

MissionExplosives::MissionExplosives(MissionLevelHost& host) : host(host) {}

bool MissionExplosives::IsNearStartPoint(const Vector3& position, float radius)
{
    return host.IsNearStartPoint(position, radius);
}

// Outside a campaign the radios count their own strikes.
bool MissionExplosives::IsCampaignActive() { return host.ActiveCampaign() != nullptr; }

int MissionExplosives::CampaignAirstrikesRemaining()
{
    CampaignLink* campaign = host.ActiveCampaign();
    return campaign ? campaign->GetAirstrikesRemaining() : 0;
}

void MissionExplosives::UseCampaignAirstrike()
{
    if (CampaignLink* campaign = host.ActiveCampaign())
        campaign->UseAirstrike();
}

// A radio's definition hands its allowance to the campaign whenever one exists to keep it.
void MissionExplosives::SetCampaignAirstrikeAllowance(int allowance)
{
    if (CampaignLink* campaign = host.InstalledCampaign())
        campaign->SetAirstrikeAllowance(allowance);
}
