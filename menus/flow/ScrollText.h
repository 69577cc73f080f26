#pragma once

#include <memory>
#include <string>
#include <vector>

class BitmapFont;
class Device;
class ScrollBar;

// A word-wrapping text area with a vertical scroll bar at its right: the bar's position is the
// first line shown. The bar is run by Draw, not by the application.
class ScrollText {
public:
    // The bar stands at (x + width, y) with the height as its length, images from the folder;
    // throws the bar's q3DError.
    ScrollText(int x, int y, int width, int height, Device* device, const char* imageFolder);
    ~ScrollText();

    // Runs the bar with the cursor, then draws the lines from the bar's position down to the
    // area's bottom in the font's current colour.
    void Draw(const std::string& text, BitmapFont* font, float scale, Device* device, int cursorX, int cursorY);

    // The text's lines at the area's width for the font at the scale; the lines a full area
    // holds.
    std::vector<std::string> Layout(const std::string& text, BitmapFont* font, float scale) const;
    int VisibleRows(BitmapFont* font, float scale) const;
    ScrollBar& Bar() { return *bar; }

private:
    int x, y, width, height;
    std::unique_ptr<ScrollBar> bar;
    std::string laidOutText;
    float laidOutScale = 0.0f;
    std::vector<std::string> lines;
};
