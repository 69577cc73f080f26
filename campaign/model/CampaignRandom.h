#pragma once

#include <cstdint>
#include <functional>

// The random source every campaign draw takes: the game's shared Mersenne Twister in play, a
// seeded generator in tests, so that a draw can be replayed.
using CampaignRandom = std::function<std::uint32_t()>;

// The shared generator of the game.
CampaignRandom SharedCampaignRandom();
// A uniform value in [0, 1) from the next word.
float UniformRandom(const CampaignRandom& random);
