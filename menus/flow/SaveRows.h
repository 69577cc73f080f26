#pragma once

#include "menus/flow/SaveList.h"

class BitmapFont;
class Device;

// The rows of the saved-game list on the load and save screens: row r from the first shown
// entry at y = top + r x font height x 14/17 from x left, at most 27 rows; the row under the
// cursor (tested on its name's width) red, the others black, rows of another format grey.
struct SaveRows {
    static constexpr int MaxRows = 27;
    static constexpr float Scale = 14.0f / 17.0f;

    int left = 210;
    int top = 115;
    int dateX = -1; // where the date column starts; -1 for none
    int dateEnd = -1; // a date wider than the room to here starts further left; -1 for no bound

    // Where a date text starts: at the column, or left of it by what would pass the bound.
    int DateXOf(BitmapFont* font, const char* text) const;

    // The index of the entry whose row lies under the cursor, or -1.
    int RowAt(const SaveList& list, int first, BitmapFont* font, int x, int y) const;
    void Draw(const SaveList& list, int first, BitmapFont* font, Device* device, int cursorX, int cursorY) const;
    float RowHeight(BitmapFont* font) const;
};
