#pragma once

// A rectangle of the screen in pixels: what a screen reports of the windows it lays out.
struct ScreenBox {
    int x = 0, y = 0, width = 0, height = 0;

    bool Overlaps(const ScreenBox& other) const
    {
        return x < other.x + other.width && other.x < x + width && y < other.y + other.height &&
               other.y < y + height;
    }
    bool Contains(const ScreenBox& other) const
    {
        return other.x >= x && other.y >= y && other.x + other.width <= x + width &&
               other.y + other.height <= y + height;
    }
};
