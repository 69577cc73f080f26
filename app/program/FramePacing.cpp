/*
 * Records when the next frame is due, by the injected clock, and reports the wait left.
 */
#include "app/program/FramePacing.h"

int FramePacing::MillisecondsLeft() const
{
    const auto left = due - clock();
    if (left <= std::chrono::steady_clock::duration::zero())
        return 0;
    // Rounds up, so 0.2 ms left gives 1 and the loop never wakes early.
    return int(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

void FramePacing::FrameBegins(bool capped)
{
    due = clock();
    if (capped)
        due += CappedInterval;
}
