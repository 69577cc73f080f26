#include "menus/flow/ScrollText.h"

#include "app/framework/ScrollBar.h"
#include "engine/font/BitmapFont.h"
#include "menus/flow/TextLines.h"

#include <algorithm>

ScrollText::ScrollText(int x, int y, int width, int height, Device* device, const char* imageFolder)
    : x(x), y(y), width(width), height(height),
      bar(std::make_unique<ScrollBar>(x + width, y, device, height, 0, false, imageFolder))
{
}

ScrollText::~ScrollText() = default;

std::vector<std::string> ScrollText::Layout(const std::string& text, BitmapFont* font, float scale) const
{
    if (!font)
        return {};
    // A line is cut once it is wider than the area, not as soon as it fills it.
    return BreakLines(text, width + 1, [font, scale](std::string_view line) {
        return int(float(font->GetTextWidth(std::string(line).c_str())) * scale);
    });
}

int ScrollText::VisibleRows(BitmapFont* font, float scale) const
{
    const float lineHeight = font ? float(font->GetLineHeight()) * scale : 0.0f;
    return lineHeight > 0.0f ? std::max(1, int(float(height) / lineHeight)) : 1;
}

void ScrollText::Draw(const std::string& text, BitmapFont* font, float scale, Device* device, int cursorX, int cursorY)
{
    bar->Run(device, cursorX, cursorY);
    if (!font)
        return;
    // Laid out again only when the text or scale changes, not every frame.
    if (text != laidOutText || scale != laidOutScale) {
        lines = Layout(text, font, scale);
        laidOutText = text;
        laidOutScale = scale;
    }
    const int rows = VisibleRows(font, scale);
    // The bar's positions reach the first line that no longer fits below the one shown first;
    // once the end of the text shows, they reach one past its last line.
    const int lineCount = int(lines.size());
    const int first = bar->GetPosition();
    bar->SetCount(first + rows < lineCount ? first + rows : lineCount + 1);
    const float lineHeight = float(font->GetLineHeight()) * scale;
    for (int row = 0; row < rows && first + row < int(lines.size()); ++row)
        font->DrawText(device, x, y + int(float(row) * lineHeight), scale, lines[std::size_t(first + row)].c_str());
}
