#pragma once

#include "items/explosives/ExplosivesLevel.h"

class MissionLevelHost;

// The mission's answers to the explosives and the airstrike radio: its multiplayer start points,
// and the campaign's allowances, asked of the campaign the mission runs in.
class MissionExplosives final : public ExplosivesLevel {
public:
    explicit MissionExplosives(MissionLevelHost& host);

    bool IsNearStartPoint(const Vector3& position, float radius) override;
    bool IsCampaignActive() override;
    int CampaignAirstrikesRemaining() override;
    void UseCampaignAirstrike() override;
    void SetCampaignAirstrikeAllowance(int allowance) override;

private:
    MissionLevelHost& host;
};
