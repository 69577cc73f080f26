/*
 * A widget that draws one line of text in a shared bitmap font, with its size taken from the font
 * at the label's scale. The constructor, SetText and SetFont measure again, while SetScale updates
 * only part of the size. Run swaps the label's colour into the font, draws, and puts back the
 * font's own colour.
 */
#include "app/framework/TextLabel.h"

#include "engine/font/BitmapFont.h"

#include <cstring>

// The base widget starts with zero size, and SetText measures the real size.
TextLabel::TextLabel(int x, int y, BitmapFont* font, const char* text) : Widget(x, y, 0, 0), font(font)
{
    SetText(text);
}

void TextLabel::InitEmpty()
{
    text[0] = '\0';
    font = nullptr;
    x = y = 0;
    width = height = 0;
    scale = 1.0f;
    normalColour = 0xFFB2B2B2;
    hoverColour = 0xFFFFFFFF;
    visible = true;
}

int TextLabel::SetFont(BitmapFont* newFont, float newScale)
{
    font = newFont;
    scale = newScale;
    Measure();
    return width;
}

void TextLabel::SetScale(float newScale)
{
    scale = newScale;
    if (!font)
        return;
    // Without text, the width keeps its old value. The height is always measured again, for
    // example a line height of 16 at scale 0.5 gives 8.
    height = int(float(font->GetLineHeight()) * scale);
    if (text[0])
        width = int(float(font->GetTextWidth(text)) * scale);
}

void TextLabel::SetText(const char* newText)
{
    // memmove allows newText to point into this label's own buffer.
    const std::size_t length = newText ? strnlen(newText, TextSize - 1) : 0;
    if (length)
        std::memmove(text, newText, length);
    text[length] = '\0';
    Measure();
}

void TextLabel::Measure()
{
    // Truncation drops fractions. For example, a text width of 100 at scale 0.7058824 gives 70.
    width = font ? int(float(font->GetTextWidth(text)) * scale) : 0;
    height = font ? int(float(font->GetLineHeight()) * scale) : 0;
}

int TextLabel::Run(Device* device, int mouseX, int mouseY)
{
    // Without a font nothing is drawn.
    if (!font)
        return false;
    // The font's colour is shared with everything else that draws in it, so it is saved here and
    // restored after this label is drawn.
    const float savedRed = font->red, savedGreen = font->green, savedBlue = font->blue;
    std::uint32_t colour = normalColour;
    if ((HitTest(mouseX, mouseY) && hoverColourOn) || forcedHoverColour)
        colour = hoverColour;
    // Colours are read as 0xAARRGGBB and alpha is ignored. For example, 0xFF336699 gives red 0x33
    // / 255 = 0.2.
    font->red = float((colour >> 16) & 0xFF) / 255.0f;
    font->green = float((colour >> 8) & 0xFF) / 255.0f;
    font->blue = float(colour & 0xFF) / 255.0f;
    font->DrawText(device, x, y, scale, text);
    font->red = savedRed;
    font->green = savedGreen;
    font->blue = savedBlue;
    return false;
}
