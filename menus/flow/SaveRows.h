#pragma once

#include "menus/flow/SaveList.h"

class BitmapFont;
class Device;

// The rows of the saved-game list on the load and save screens: row r from the first shown
// entry at y = top + r x font height x 14/17 from x left, at most 27 rows; the row under the
// cursor (tested on its name's width) red, the others black, rows of another format grey where
// the screen says so.
struct SaveRows {
    static constexpr int MaxRows = 27;
    static constexpr float Scale = 14.0f / 17.0f;

    int left = 210;
    int top = 115;
    int dateX = -1; // where the date column starts; -1 for none
    int dateEnd = -1; // the column starts further left when a shown date would pass here; -1 for no bound
    bool greyOtherFormats = true; // rows of another format grey; else every row black

    // Where the date column starts for the rows shown from `first`: at dateX, or left of it by
    // what the widest of their dates would pass the bound, so that the column stays straight.
    int DateColumn(const SaveList& list, int first, BitmapFont* font) const;

    // The index of the entry whose row lies under the cursor, or -1.
    int RowAt(const SaveList& list, int first, BitmapFont* font, int x, int y) const;
    void Draw(const SaveList& list, int first, BitmapFont* font, Device* device, int cursorX, int cursorY) const;
    float RowHeight(BitmapFont* font) const;
};
