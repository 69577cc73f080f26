/*
 * Tracks key states in four bitsets. Press and release set held, and mouse presses also go into
 * pressedSinceFrame. BeginFrame moves those into pressedForFrame, so a click let go within a frame
 * still reads as down until EndFrame.
 */
#include "app/framework/KeyStates.h"

void KeyStates::Press(int code)
{
    if (!InRange(code))
        return;
    held.set(std::size_t(code));
    if (IsMouseCode(code))
        pressedSinceFrame.set(std::size_t(code));
}

void KeyStates::Release(int code)
{
    if (!InRange(code))
        return;
    held.reset(std::size_t(code));
    consumed.reset(std::size_t(code));
}

void KeyStates::Consume(int code)
{
    if (InRange(code) && held.test(std::size_t(code)))
        consumed.set(std::size_t(code));
}

void KeyStates::ReleaseAll()
{
    held.reset();
    pressedSinceFrame.reset();
    pressedForFrame.reset();
    consumed.reset();
}

void KeyStates::BeginFrame()
{
    pressedForFrame = pressedSinceFrame;
    pressedSinceFrame.reset();
}

void KeyStates::EndFrame()
{
    pressedForFrame.reset();
}

bool KeyStates::IsDown(int code) const
{
    // Consumed outranks both held and the frame's presses until Release clears it.
    if (!InRange(code) || consumed.test(std::size_t(code)))
        return false;
    return held.test(std::size_t(code)) || pressedForFrame.test(std::size_t(code));
}
