#pragma once

#include <cstdint>
#include <functional>

// What the mission keeps of its loading: the resources read once for every level (the interface's
// and the upper bodies' animation folders) and the pacing of the loading display's frames.
struct MissionLoading {
    static constexpr int MaximumUpperBodyFolders = 32;
    static constexpr int UpperBodyNameSize = 32;
    // Each loading frame waits for the renderer to draw and present it, which costs the load more
    // than most of its steps; ten frames a second still show the bar moving.
    static constexpr std::uint32_t FrameInterval = 100;

    bool resourcesLoaded = false;
    // The animation folders of the upper bodies, read once.
    char upperBodyFolders[MaximumUpperBodyFolders][UpperBodyNameSize] = {};
    int upperBodyFolderCount = 0;
    int ambientUpperBody = -1;

    // Milliseconds for pacing the loading frames; empty: the platform clock.
    std::function<std::uint32_t()> clock;
    int lastProgress = -1;
    bool framePresented = false;
    std::uint32_t lastFrame = 0;
};
