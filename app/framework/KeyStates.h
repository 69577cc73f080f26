#pragma once

#include <bitset>

// The keys and mouse buttons held, as the events handled so far say, in the order they happened:
// a handler reads the keys as they were when its event happened, not as they are by the time it
// runs (Shift let go right after a letter still makes that letter a capital). A mouse press is
// also kept for the frame that follows it, so that a click shorter than a frame still reads as
// down to what polls the buttons once a frame.
class KeyStates {
public:
    static constexpr int CodeCount = 256;

    // Codes 1..7 are the mouse buttons 0..6, the rest keyboard keys; codes out of range are not
    // kept.
    static bool IsMouseCode(int code) { return code >= 1 && code <= 7; }
    static int MouseCode(int button) { return button + 1; }

    void Press(int code);
    void Release(int code);
    // A key a screen has acted on reads as up until it is let go and pressed again, so that
    // what polls the keys (the player's walking) does not act on it too.
    void Consume(int code);
    // The window lost the focus: releases made elsewhere never arrive.
    void ReleaseAll();
    // A frame begins: the presses since the last one read as down until it ends.
    void BeginFrame();
    void EndFrame();
    bool IsDown(int code) const;

private:
    static bool InRange(int code) { return code >= 0 && code < CodeCount; }

    std::bitset<CodeCount> held;
    std::bitset<CodeCount> pressedSinceFrame;
    std::bitset<CodeCount> pressedForFrame;
    std::bitset<CodeCount> consumed;
};
