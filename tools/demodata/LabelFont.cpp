/*
 * Rasterises text with the held TrueTypeFont and blends it into TGA images: Width sums the glyph
 * advances, Draw places each glyph from a baseline and blends its coverage pixel by pixel through
 * Blend, and DrawCentred combines the two to place a label in a box.
 */
#include "tools/demodata/LabelFont.h"

#include <algorithm>
#include <cmath>

int LabelFont::Width(const std::string& text, float pixelHeight) const
{
    const float scale = font.Scale(pixelHeight);
    int width = 0;
    for (char c : text)
        width += font.Advance(static_cast<unsigned char>(c), scale);
    return width;
}

void LabelFont::Draw(TgaImage& image, const std::string& text, int x, int y, float pixelHeight, std::uint32_t colour) const
{
    const float scale = font.Scale(pixelHeight);
    int ascent = 0, descent = 0;
    font.VerticalMetrics(ascent, descent);
    // The baseline sits the scaled ascent below the top edge y, and each glyph's offsets are taken
    // from that baseline.
    const int baseline = y + int(std::lround(float(ascent) * scale));
    int pen = x;
    for (char c : text) {
        const int codepoint = static_cast<unsigned char>(c);
        const TrueTypeFont::Glyph glyph = font.Rasterise(codepoint, scale);
        for (int row = 0; row < glyph.height; ++row)
            for (int column = 0; column < glyph.width; ++column)
                Blend(image, pen + glyph.x0 + column, baseline + glyph.y0 + row, colour,
                      glyph.coverage[std::size_t(row) * std::size_t(glyph.width) + std::size_t(column)]);
        pen += font.Advance(codepoint, scale);
    }
}

void LabelFont::DrawCentred(TgaImage& image, const std::string& text, int x, int y, int w, int h, float pixelHeight,
                            std::uint32_t colour) const
{
    Draw(image, text, x + (w - Width(text, pixelHeight)) / 2, y + (h - int(pixelHeight)) / 2, pixelHeight, colour);
}

void LabelFont::Blend(TgaImage& image, int x, int y, std::uint32_t colour, unsigned coverage)
{
    // Pixels outside the image and zero coverage are skipped, so glyphs may be drawn partly off
    // the edge.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height || coverage == 0)
        return;
    std::uint32_t& pixel = image.At(x, y);
    std::uint32_t result = pixel & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned under = (pixel >> shift) & 0xFF, over = (colour >> shift) & 0xFF;
        // Each colour channel mixes by coverage out of 255: white over black at coverage 128 gives
        // (255*128 + 0*127)/255 = 128.
        result |= ((over * coverage + under * (255 - coverage)) / 255) << shift;
    }
    // Opaque where the letter is, for pictures with a clear background.
    const unsigned alpha = std::max(pixel >> 24, coverage);
    pixel = (result & 0x00FFFFFFu) | alpha << 24;
}
