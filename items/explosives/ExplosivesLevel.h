#pragma once

#include "engine/core/Vector.h"

// What the explosives and the airstrike radio ask of the running level beyond the other items:
// the start points no charge or mine may be laid near, and the campaign's side of blasts and
// airstrikes. The mission answers (mission/services/MissionExplosives.h); with no level,
// NoLevelItems does: no start points, no campaign.
class ExplosivesLevel {
public:
    virtual ~ExplosivesLevel() = default;

    // Whether a multiplayer start point lies within the radius of the position raised by 4 units
    // (squared distances, a point at the radius counts as near).
    virtual bool IsNearStartPoint(const Vector3& position, float radius) = 0;

    // Whether a campaign runs the level: its allowance of airstrikes then replaces the radios'
    // own counts, and its explosives masters blow wider.
    virtual bool IsCampaignActive() = 0;
    virtual int CampaignAirstrikesRemaining() = 0;
    virtual void UseCampaignAirstrike() = 0;
    // A radio's definition hands the campaign its allowance when it is read.
    virtual void SetCampaignAirstrikeAllowance(int allowance) = 0;
};
