#include "app/program/FramePacing.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

class FramePacingTest : public testing::Test {
protected:
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point{} + 1h;
    FramePacing pacing{[this] { return now; }};
};

TEST_F(FramePacingTest, AnUncappedFrameIsFollowedAtOnce)
{
    EXPECT_EQ(pacing.MillisecondsLeft(), 0) << "the first frame";
    pacing.FrameBegins(false);
    EXPECT_EQ(pacing.MillisecondsLeft(), 0);
}

TEST_F(FramePacingTest, ACappedFrameIsFollowedAfterTheIntervalFromItsStart)
{
    struct Case {
        std::chrono::microseconds later;
        int left;
    };
    // Sixty frames a second: 16.667 ms from the frame's start, rounded up to whole milliseconds.
    const Case cases[] = {{0us, 17}, {667us, 16}, {10ms, 7}, {16ms, 1}, {16667us, 0}, {40ms, 0}};
    for (const Case& c : cases) {
        const auto start = now;
        pacing.FrameBegins(true);
        now += c.later;
        EXPECT_EQ(pacing.MillisecondsLeft(), c.left) << c.later.count() << " us after the frame began";
        now = start + 1s;
    }
}

TEST_F(FramePacingTest, ALateFrameBringsNoBurstToCatchUp)
{
    pacing.FrameBegins(true);
    // The frame took three intervals: the next follows at once, and the one after it a whole
    // interval later, not at once again.
    now += 50ms;
    EXPECT_EQ(pacing.MillisecondsLeft(), 0);
    pacing.FrameBegins(true);
    EXPECT_EQ(pacing.MillisecondsLeft(), 17);
    // A screen that needs no cap any more is drawn again at once.
    pacing.FrameBegins(false);
    EXPECT_EQ(pacing.MillisecondsLeft(), 0);
}

} // namespace
