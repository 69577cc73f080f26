/*
 * Keeps the broken lines, the index of the top visible line and a pixel offset within that line.
 * Advance moves the offset on, and Draw places the rows from both.
 */
#include "menus/flow/ArtCrawl.h"

#include "engine/font/BitmapFont.h"
#include "menus/flow/TextLines.h"

void ArtCrawl::Set(std::string_view text, int width, const std::function<int(std::string_view)>& measure)
{
    lines = BreakLines(text, width, measure);
    Restart();
}

void ArtCrawl::Restart()
{
    firstVisible = 0;
    offset = StartOffset;
}

void ArtCrawl::Advance(float seconds)
{
    // Zero, negative or NaN seconds leave the crawl where it is.
    if (!(seconds > 0.0f))
        return;
    offset += Speed * seconds;
    // With offset 18 and a 1-second step, 18 + 4.5 = 22.5 > 20, so the offset drops to 2.5 and
    // firstVisible goes up by one.
    while (offset > float(LineHeight)) {
        offset -= float(LineHeight);
        ++firstVisible;
    }
}

void ArtCrawl::Draw(BitmapFont* font, Device* device, int x0, int y0) const
{
    if (!font)
        return;
    for (int row = 0; row < VisibleLines; ++row) {
        const int index = firstVisible + row;
        if (index < 0 || index >= int(lines.size()))
            break;
        // Row 0 at the start offset of -50 lands at 14*20 + 50 = 330.
        const int y = (row + FirstRow) * LineHeight - int(offset);
        font->DrawText(device, x0 + X, y0 + y, 1.0f, lines[std::size_t(index)].c_str());
    }
}
