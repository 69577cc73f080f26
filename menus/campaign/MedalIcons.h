#pragma once

#include "menus/campaign/PictureCache.h"

#include <string>

// The medal pictures and their words: each bitmap is loaded on its first draw; a medal is drawn
// with its caption (the caption at three awards once awarded three times). The texts say how a
// medal is earned, what it affects and its master bonus, for the screens' tooltips.
class MedalIcons {
public:
    static constexpr int MedalCount = 14;
    static constexpr int SmallSize = 25;

    struct Texts {
        const char* caption;
        const char* masterCaption;
        const char* masterName;
        const char* toGet;
        const char* affect;
        const char* masterBonus; // empty when the medal has none
    };
    static const Texts& GetTexts(int medal);
    // The caption drawn under a medal awarded that often (none for 0 awards).
    static const char* CaptionFor(int medal, int timesAwarded);
    // The tooltip of the campaign debriefing: "(Max 3)" for medals 3 to 10.
    static std::string DebriefingTooltip(int medal, int timesAwarded);
    // The tooltip of the roster selection screen, led by the medal's name.
    static std::string RosterTooltip(int medal, int timesAwarded);

    // Draws the medal at (x, y), scaled to 25 x 25 when small (without caption); its width.
    int Draw(int x, int y, int medal, int timesAwarded, bool small);
    void Release() { pictures.Release(); }

private:
    PictureCache pictures;
};
