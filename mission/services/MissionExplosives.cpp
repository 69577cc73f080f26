#include "mission/services/MissionExplosives.h"

#include "mission/MissionState.h"

MissionExplosives::MissionExplosives(MissionState& mission) : mission(mission) {}

bool MissionExplosives::IsNearStartPoint(const Vector3& position, float radius)
{
    return mission.IsNearStartPoint(position, radius);
}

// Outside a campaign: the radios count their own strikes, and a campaign's allowance handed
// over by a radio's definition has nobody to keep it.
bool MissionExplosives::IsCampaignActive() { return false; }
int MissionExplosives::CampaignAirstrikesRemaining() { return 0; }
void MissionExplosives::UseCampaignAirstrike() {}
void MissionExplosives::SetCampaignAirstrikeAllowance(int) {}
