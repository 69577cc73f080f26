#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class BitmapFont;
class Device;

// The text that crawls slowly upwards between the two strips of the briefing and debriefing art
// screens: nine lines show at a time, 20 pixels apart, rising 4.5 pixels a second.
class ArtCrawl {
public:
    static constexpr int X = 35;
    static constexpr int VisibleLines = 9;
    static constexpr int LineHeight = 20;
    static constexpr int FirstRow = 14; // the first line starts at 14 line heights less the offset
    static constexpr float Speed = 4.5f;
    static constexpr float StartOffset = -50.0f;

    // Breaks the text into lines no wider than the width (measured in the crawl's font at scale
    // 1) and starts from the top.
    void Set(std::string_view text, int width, const std::function<int(std::string_view)>& measure);
    // Back to the first line, below the top strip.
    void Restart();
    // The crawl moves on by the seconds: each 20 pixels one line leaves at the top.
    void Advance(float seconds);
    // The visible lines in the font's current colour, the layout's origin at (x0, y0).
    void Draw(BitmapFont* font, Device* device, int x0, int y0) const;

    const std::vector<std::string>& GetLines() const { return lines; }
    int GetFirstVisible() const { return firstVisible; }
    float GetOffset() const { return offset; }

private:
    std::vector<std::string> lines;
    int firstVisible = 0;
    float offset = StartOffset;
};
