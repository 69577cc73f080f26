#pragma once

#include <cstdint>
#include <functional>
#include <string>

class BitmapFont;
class D3DBitmap;
class Device;

// What a joining client shows while it waits for the host (the connection, the version, the
// settings and the data files): a backdrop centred on the screen with the current step's status
// line on it. The waiting loops draw it at every turn, a frame at most every FrameIntervalMs, so
// that the window keeps showing where the join stands however long the host takes. It keeps the
// device's clear colour opaque black while it lives and releases its backdrop at the end.
class JoinScreen {
public:
    static constexpr std::uint32_t FrameIntervalMs = 50;
    // The backdrop of a join's waits and of a host's start-up.
    static constexpr const char* ConnectingBackdrop = "GameData/Menus/Connecting.tga";

    // Loads the backdrop; throws q3DError "Can't load <path>" when it cannot be read. Without a
    // device (the mission alone, in tests) nothing is loaded or drawn.
    JoinScreen(Device* device, BitmapFont* font, const char* backdropPath, std::function<std::uint32_t()> clock);
    ~JoinScreen();
    JoinScreen(const JoinScreen&) = delete;
    JoinScreen& operator=(const JoinScreen&) = delete;

    // The step's progress (0 to 4) and its status line; the next Draw shows it at once.
    void SetStatus(int progress, const char* text);
    // Draws and presents a frame unless the last one is younger than the interval and the status
    // has not changed since; whether a frame was presented.
    bool Draw();

    int GetProgress() const { return progress; }
    const std::string& GetStatus() const { return status; }
    int GetFramesDrawn() const { return framesDrawn; }
    const std::string& GetBackdropPath() const { return backdropPath; }

private:
    Device* device;
    BitmapFont* font;
    std::string backdropPath;
    std::function<std::uint32_t()> clock;
    D3DBitmap* backdrop = nullptr;
    std::uint32_t savedClearColour = 0;
    int progress = 0;
    std::string status;
    bool statusChanged = true;
    bool drawnOnce = false;
    std::uint32_t lastFrame = 0;
    int framesDrawn = 0;
};

// Points a waiting loop's screen slot at a screen for as long as it lives, then back.
class JoinScreenScope {
public:
    JoinScreenScope(JoinScreen*& slot, JoinScreen* screen) : slot(slot), previous(slot) { slot = screen; }
    ~JoinScreenScope() { slot = previous; }
    JoinScreenScope(const JoinScreenScope&) = delete;
    JoinScreenScope& operator=(const JoinScreenScope&) = delete;

private:
    JoinScreen*& slot;
    JoinScreen* previous;
};
