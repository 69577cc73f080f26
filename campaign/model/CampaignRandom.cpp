#include "campaign/model/CampaignRandom.h"

#include "engine/core/RandomMT.h"

CampaignRandom SharedCampaignRandom()
{
    return [] { return randomMT(); };
}

float UniformRandom(const CampaignRandom& random)
{
    // 24 bits keep the value below 1 in single precision.
    return float(random() >> 8) / 16777216.0f;
}
