#pragma once

// What an item tells the player on the screen: the lines of notices and the message in the
// screen's centre. The running level's item services answer it with the program's screen
// (ItemServices::Messages); with no level there is nobody to tell.
class ItemMessages {
public:
    // A line shown for the time in ms; -1 for this frame only (a display drawn every frame).
    virtual void ShowMessage(int milliseconds, const char* text) = 0;
    // The lines shown so far go.
    virtual void ClearMessages() = 0;
    // The message in the screen's centre, in the colour, for the time in ms.
    virtual void ShowCenterMessage(float red, float green, float blue, const char* text, int milliseconds) = 0;

protected:
    ItemMessages() = default;
    ~ItemMessages() = default;
};
