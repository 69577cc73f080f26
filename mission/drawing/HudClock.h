#pragma once

#include <functional>
#include <string>

class BitmapFont;
class Device;

// The network game's corner text at the bottom right: "PAUSED" while the game is paused, the
// local time of day when the game has no time limit or the intermission runs, else the time left
// of the limit, blinking red in its last 30 seconds, and "Time Expired" once it has run out.
class HudClock {
public:
    static constexpr float BlinkBelowSeconds = 30.0f;
    static constexpr float BlinkRate = 4.0f; // phases per second

    struct State {
        bool paused = false;
        bool intermission = false;
        int timeLimitSeconds = 0; // 0: none
        float gameClockSeconds = 0.0f;
        int hour = 0, minute = 0; // the local time of day
        int width = 0, height = 0;
    };
    struct Corner {
        std::string text;
        int x = 0, y = 0;
        bool red = false;
    };

    // What the corner shows this frame and where, `textWidth` measuring a text; the blink phase
    // advances by the frame time.
    Corner Compose(const State& state, float frameTime, const std::function<int(const char*)>& textWidth);
    void Draw(Device* device, BitmapFont* font, const State& state, float frameTime);

private:
    float blinkPhase = 0.0f;
};
