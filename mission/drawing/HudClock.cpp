/*
 * Places the mission clock's text in the screen's bottom-right corner each frame: a pause notice,
 * the time of day when there is no limit or during intermission, else the time left. Compose
 * chooses text and position through a width callback; Draw measures with the font, tints and
 * draws.
 */
#include "mission/drawing/HudClock.h"

#include "engine/font/BitmapFont.h"
#include "mission/modes/GameMode.h"

namespace {

constexpr int RightMargin = 10;
constexpr int ExpiredMargin = 5;
constexpr int BottomOffset = 18;
constexpr int TimeLeftOffset = 42;

} // namespace

HudClock::Corner HudClock::Compose(const State& state, float frameTime,
                                   const std::function<int(const char*)>& textWidth)
{
    Corner corner;
    corner.y = state.height - BottomOffset;
    const auto rightAligned = [&](std::string text, int margin) {
        corner.text = std::move(text);
        corner.x = state.width - textWidth(corner.text.c_str()) - margin;
    };
    if (state.paused) {
        rightAligned("PAUSED", RightMargin);
        return corner;
    }
    if (state.timeLimitSeconds <= 0 || state.intermission) {
        rightAligned(GameMode::ClockText(state.hour, state.minute), RightMargin);
        return corner;
    }
    // Seconds remaining, e.g. a 600 limit at clock 590.5 leaves 9.5.
    const float left = float(state.timeLimitSeconds) - state.gameClockSeconds;
    if (left <= 0.0f) {
        rightAligned(GameMode::TimeLeftText(left), ExpiredMargin);
        return corner;
    }
    corner.text = GameMode::TimeLeftText(left);
    // A fixed offset rather than the measured width.
    corner.x = state.width - TimeLeftOffset;
    if (left < BlinkBelowSeconds) {
        // blinkPhase persists between calls and wraps within 0 to 1, so the text shows red for the
        // upper half of each cycle.
        blinkPhase += BlinkRate * frameTime;
        if (blinkPhase > 1.0f)
            blinkPhase -= 1.0f;
        corner.red = blinkPhase > 0.5f;
    }
    return corner;
}

void HudClock::Draw(Device* device, BitmapFont* font, const State& state, float frameTime)
{
    if (!device || !font)
        return;
    const Corner corner = Compose(state, frameTime, [font](const char* text) { return font->GetTextWidth(text); });
    // Zeroing green and blue leaves only red.
    if (corner.red)
        font->green = font->blue = 0.0f;
    font->DrawText(device, corner.x, corner.y, 1.0f, corner.text.c_str());
    // Restores white for whatever this font draws next.
    font->red = font->green = font->blue = 1.0f;
}
