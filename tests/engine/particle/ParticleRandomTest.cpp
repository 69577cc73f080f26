// A particle system left to its own numbers draws them from this machine's generator: sparks
// and smoke on one machine never shift the shared generator's next roll there.
#include "engine/core/LocalRandom.h"
#include "engine/core/RandomMT.h"

#include "tests/engine/particle/ParticleFixture.h"

#include <cstdint>
#include <vector>

TEST(ParticleRandom, EmittingLeavesTheNextSharedDrawUnchangedAndDrawsFromThisMachinesOwn)
{
    constexpr int kParticles = 3;
    seedMT(2024);
    const std::uint32_t undisturbed = randomMT();
    SeedLocalRandom(9);
    std::vector<std::uint32_t> local;
    for (int i = 0; i <= kParticles * ScriptedRandom::kDrawsPerParticle; ++i)
        local.push_back(LocalRandom());

    ScriptedRandom unused;
    auto system = PlainSystem(unused);
    system->SetRandomSource({}); // back to its own numbers
    system->emissionRate = 30.0f;
    seedMT(2024);
    SeedLocalRandom(9);
    system->UpdateTransform(0.1f);
    ASSERT_EQ(system->GetLiveCount(), kParticles);
    EXPECT_EQ(unused.drawn, 0);
    EXPECT_EQ(randomMT(), undisturbed);
    // Twelve draws a particle, all from this machine's generator.
    EXPECT_EQ(LocalRandom(), local.back());
}
