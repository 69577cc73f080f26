/*
 * Draws the outline as four two-pixel strips along the top, bottom, left and right edges.
 */
#include "tools/demodata/MenuArt.h"

namespace menuart {

void Frame(TgaImage& image, int x, int y, int w, int h, std::uint32_t colour)
{
    image.Fill(x, y, w, 2, colour);
    image.Fill(x, y + h - 2, w, 2, colour);
    image.Fill(x, y, 2, h, colour);
    image.Fill(x + w - 2, y, 2, h, colour);
}

} // namespace menuart
