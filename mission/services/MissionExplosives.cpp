#include "mission/services/MissionExplosives.h"

#include "mission/MissionState.h"

MissionExplosives::MissionExplosives(MissionState& mission) : mission(mission) {}

bool MissionExplosives::IsNearStartPoint(const Vector3& position, float radius)
{
    return mission.IsNearStartPoint(position, radius);
}

// Outside a campaign the radios count their own strikes.
bool MissionExplosives::IsCampaignActive() { return mission.ActiveCampaign() != nullptr; }

int MissionExplosives::CampaignAirstrikesRemaining()
{
    CampaignLink* campaign = mission.ActiveCampaign();
    return campaign ? campaign->GetAirstrikesRemaining() : 0;
}

void MissionExplosives::UseCampaignAirstrike()
{
    if (CampaignLink* campaign = mission.ActiveCampaign())
        campaign->UseAirstrike();
}

// A radio's definition hands its allowance to the campaign whenever one exists to keep it.
void MissionExplosives::SetCampaignAirstrikeAllowance(int allowance)
{
    if (mission.campaign)
        mission.campaign->SetAirstrikeAllowance(allowance);
}
