// This machine's own generator and the shared one that network games keep in step are apart: a
// draw from either leaves the other's next draw as it was.
#include "engine/core/LocalRandom.h"
#include "engine/core/RandomMT.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<std::uint32_t> SharedDraws(std::uint32_t seed, int count)
{
    seedMT(seed);
    std::vector<std::uint32_t> draws;
    for (int i = 0; i < count; ++i)
        draws.push_back(randomMT());
    return draws;
}

std::vector<std::uint32_t> LocalDraws(std::uint32_t seed, int count)
{
    SeedLocalRandom(seed);
    std::vector<std::uint32_t> draws;
    for (int i = 0; i < count; ++i)
        draws.push_back(LocalRandom());
    return draws;
}

} // namespace

TEST(LocalRandomTest, PresentationAndSimulationDrawsLeaveEachOthersSequenceAlone)
{
    const std::vector<std::uint32_t> shared = SharedDraws(4357, 4);
    const std::vector<std::uint32_t> local = LocalDraws(11, 4);

    seedMT(4357);
    SeedLocalRandom(11);
    std::vector<std::uint32_t> sharedSeen, localSeen;
    // Interleaved as a frame interleaves them: sounds and sparks between the AI's and weapons' rolls,
    // several presentation draws for one simulation draw and the other way round.
    sharedSeen.push_back(randomMT());
    localSeen.push_back(LocalRandom());
    (void)LocalRandomFloat();
    sharedSeen.push_back(randomMT());
    (void)frandomMT();
    localSeen.push_back(LocalRandom());
    EXPECT_EQ(sharedSeen[0], shared[0]);
    EXPECT_EQ(sharedSeen[1], shared[1]);
    EXPECT_EQ(randomMT(), shared[3]) << "only the shared generator's own draws move it";
    EXPECT_EQ(localSeen[0], local[0]);
    EXPECT_EQ(localSeen[1], local[2]);
    EXPECT_EQ(LocalRandom(), local[3]) << "only this machine's own draws move its generator";
}
