#pragma once

#include "app/framework/Widget.h"

#include <cstdint>

class BitmapFont;

// One line of text in a font, in its normal colour or, under the mouse, its hover colour.
// Its size is the text as drawn: the text's width and the font's line height, both times the
// scale, so that a smaller label is hit only where its text stands.
class TextLabel : public Widget {
public:
    static constexpr int TextSize = 2048;

    TextLabel(int x, int y, BitmapFont* font, const char* text);

    // Back to a blank label: no text, no font, at (0, 0), scale 1, grey, white under the mouse,
    // shown.
    void InitEmpty();
    // A new font and scale; the size follows them. Returns the width.
    int SetFont(BitmapFont* newFont, float newScale);
    // A new scale with the present font; the height follows, the width when there is text.
    void SetScale(float newScale);
    float GetScale() const { return scale; }

    // Draws the text; returns false.
    int Run(Device* device, int mouseX, int mouseY) override;

    // Copies at most 2047 characters and measures the text again.
    void SetText(const char* text);
    const char* GetText() const { return text; }

    bool hoverColourOn = true;
    bool forcedHoverColour = false;
    std::uint32_t normalColour = 0xFFCCCCCC;
    std::uint32_t hoverColour = 0xFFFFFFFF;
    // Read only: SetFont changes it with the size.
    BitmapFont* font;

private:
    void Measure();

    float scale = 1.0f;
    char text[TextSize] = {};
};
