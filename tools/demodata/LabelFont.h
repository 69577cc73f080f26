#pragma once

#include "tools/demodata/TrueTypeFont.h"
#include "tools/demodata/writers/TgaWriter.h"

#include <cstdint>
#include <string>

// Labels rasterised from DejaVu Sans Bold into the menus' generated art.
class LabelFont {
public:
    int Width(const std::string& text, float pixelHeight) const;
    // Blends the text into the image with its top-left at (x, y).
    void Draw(TgaImage& image, const std::string& text, int x, int y, float pixelHeight, std::uint32_t colour) const;
    void DrawCentred(TgaImage& image, const std::string& text, int x, int y, int w, int h, float pixelHeight,
                     std::uint32_t colour) const;

private:
    static void Blend(TgaImage& image, int x, int y, std::uint32_t colour, unsigned coverage);

    TrueTypeFont font{"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
};
