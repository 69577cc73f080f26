/*
 * Draws a medal of the medal table from its own picture cache. A small medal is shrunk into a
 * square with no caption; a full-size one is copied twelve pixels down, with the caption for its
 * number of awards centred under it in half-scale black text.
 */
#include "menus/campaign/MedalIcons.h"

#include "app/framework/Application.h"
#include "campaign/medals/MedalTable.h"
#include "engine/core/q3DError.h"
#include "engine/font/BitmapFont.h"
#include "renderer/Device.h"

#include <cstring>

int MedalIcons::Draw(int x, int y, int medal, int timesAwarded, bool small)
{
    Device* device = application.GetDevice();
    if (!device || medal < 0 || medal >= MedalTable::Count)
        return 0;
    std::string error;
    D3DBitmap* picture = pictures.Get(MedalTable::Get(medal).bitmap, &error);
    if (!picture) {
        // The cache hands over the error text only on the first failed load, so later draws of the
        // same missing picture return 0 without throwing.
        if (!error.empty())
            throw q3DError("%s", error.c_str());
        return 0;
    }
    if (small)
        DrawPictureScaled(device, picture, x, y, SmallSize, SmallSize);
    else
        picture->CopyTo(x, y + 12, device->GetBackBuffer());
    const char* caption = MedalTable::GetCaption(medal, timesAwarded);
    BitmapFont* font = application.GetFont(Application::CourierMedium);
    if (caption && caption[0] && !small && font) {
        // The font is shared with the screen drawing around the medal: its colour is given back.
        const float red = font->red, green = font->green, blue = font->blue;
        font->red = font->green = font->blue = 0.0f;
        // The caption is drawn at scale 0.5, so half the font's measured width is its drawn width,
        // and centring uses that against the picture's width.
        const int width = int(float(font->GetTextWidth(caption)) * 0.5f);
        int top = y + 12 + picture->GetHeight() + 2;
        // A two-line caption is raised by a quarter line so both lines stay close under the
        // picture.
        if (std::strchr(caption, '\n'))
            top -= font->GetLineHeight() / 4;
        font->DrawText(device, x + (picture->GetWidth() - width) / 2, top, 0.5f, caption);
        font->red = red;
        font->green = green;
        font->blue = blue;
    }
    // The returned width lets a caller lay medals side by side; it is 0 when nothing was drawn.
    return picture->GetWidth();
}
