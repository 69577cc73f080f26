#pragma once

#include "menus/campaign/PictureCache.h"

class Application;

// The medal pictures of the campaign's medal table, each loaded on its first draw, drawn with
// the caption of its number of awards.
class MedalIcons {
public:
    static constexpr int SmallSize = 25;

    explicit MedalIcons(Application& application) : application(application) {}

    // Draws the medal at (x, y), scaled to 25 x 25 when small (without caption); its width.
    // A missing bitmap raises its load error.
    int Draw(int x, int y, int medal, int timesAwarded, bool small);
    void Release() { pictures.Release(); }

private:
    Application& application;
    PictureCache pictures{application};
};
