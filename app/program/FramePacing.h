#pragma once

#include <chrono>
#include <functional>
#include <utility>

// When the main loop's next frame is due. A screen with nothing new to show for every frame the
// machine could draw (a menu, or any screen of a window nobody can see) gets a frame at most
// every CappedInterval, so that a program waiting at a menu or hidden does not keep a core busy;
// the frames of a game in a window on the screen follow each other as fast as they are drawn.
class FramePacing {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::microseconds CappedInterval{16667};

    explicit FramePacing(Clock clock = std::chrono::steady_clock::now) : clock(std::move(clock)) {}

    // Milliseconds until the next frame is due (rounded up), 0 once it is.
    int MillisecondsLeft() const;
    // A frame begins now: the next is due at once, or after the interval when capped. A frame
    // that took longer than the interval is followed at once, without a burst to catch up.
    void FrameBegins(bool capped);

private:
    Clock clock;
    std::chrono::steady_clock::time_point due{};
};
