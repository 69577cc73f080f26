/*
 * Wraps stb_truetype for drawing labels. The constructor reads the whole font file into data, and
 * the stbtt_fontinfo is built over that buffer, which must therefore outlive it. Scale turns a
 * pixel height into the factor that Advance and Rasterise take.
 */
#include "tools/demodata/TrueTypeFont.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include <stb/stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
// The library's switches end here: the files compiled after this one in its group never see them.
#undef STB_TRUETYPE_IMPLEMENTATION
#undef STBTT_STATIC

TrueTypeFont::TrueTypeFont(const std::string& path) : font(std::make_unique<stbtt_fontinfo>())
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("can't read the font " + path + " (package fonts-dejavu-core)");
    // Kept as a member because stb_truetype reads the glyphs from this buffer on every later call.
    data.assign(std::istreambuf_iterator<char>(in), {});
    // Index 0 is the first font whether the file holds one font or a collection; the emptiness
    // check comes first so the offset lookup never reads an empty buffer.
    if (data.empty() || !stbtt_InitFont(font.get(), data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)))
        throw std::runtime_error("not a usable font: " + path);
}

// Defaulted here, where stbtt_fontinfo is a complete type, as the unique_ptr's deleter needs.
TrueTypeFont::~TrueTypeFont() = default;

float TrueTypeFont::Scale(float pixelHeight) const
{
    return stbtt_ScaleForPixelHeight(font.get(), pixelHeight);
}

void TrueTypeFont::VerticalMetrics(int& ascent, int& descent) const
{
    // The line gap is fetched but not returned.
    int gap = 0;
    stbtt_GetFontVMetrics(font.get(), &ascent, &descent, &gap);
}

int TrueTypeFont::Advance(int codepoint, float scale) const
{
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(font.get(), codepoint, &advance, &bearing);
    // Advance in font units, scaled to pixels and rounded.
    return int(std::lround(float(advance) * scale));
}

TrueTypeFont::Glyph TrueTypeFont::Rasterise(int codepoint, float scale) const
{
    Glyph glyph;
    stbtt_GetCodepointBitmapBox(font.get(), codepoint, scale, scale, &glyph.x0, &glyph.y0, &glyph.x1, &glyph.y1);
    // Clamped so a glyph with no ink, such as a space, gives a 0 x 0 bitmap and is never
    // rasterised; coverage holds one byte per pixel with a row stride of width.
    glyph.width = std::max(glyph.x1 - glyph.x0, 0);
    glyph.height = std::max(glyph.y1 - glyph.y0, 0);
    glyph.coverage.assign(std::size_t(glyph.width) * std::size_t(glyph.height), 0);
    if (glyph.width > 0 && glyph.height > 0)
        stbtt_MakeCodepointBitmap(font.get(), glyph.coverage.data(), glyph.width, glyph.height, glyph.width, scale,
                                  scale, codepoint);
    return glyph;
}
