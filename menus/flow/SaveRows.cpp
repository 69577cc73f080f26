/*
 * Lays out, hit-tests and draws the rows of saved-game entries from a SaveList, starting at the
 * entry index first. RowAt and Draw both place row r at top plus r times RowHeight, so the index
 * RowAt returns is the same row that Draw colours red. Draw sets the font colour for each row and
 * sets it to white when it is done.
 */
#include "menus/flow/SaveRows.h"

#include "engine/font/BitmapFont.h"

#include <algorithm>

int SaveRows::DateColumn(const SaveList& list, int first, BitmapFont* font) const
{
    // Without a font or a bound, the column stays at dateX. With no entries shown, the loop leaves
    // it there too.
    if (!font || dateEnd < 0)
        return dateX;
    int column = dateX;
    for (int row = 0; row < MaxRows; ++row) {
        const SaveEntry* entry = list.At(first + row);
        if (!entry)
            break;
        // Keeps each date's right end at or before dateEnd. With dateEnd 500 and a date 120 wide,
        // 120 x 14/17 + 0.5 truncates to 99, so the column becomes 401 if that is left of dateX.
        column = std::min(column, dateEnd - int(float(font->GetTextWidth(entry->dateText.c_str())) * Scale + 0.5f));
    }
    return column;
}

float SaveRows::RowHeight(BitmapFont* font) const
{
    return font ? float(font->GetLineHeight()) * Scale : 0.0f;
}

int SaveRows::RowAt(const SaveList& list, int first, BitmapFont* font, int x, int y) const
{
    const float height = RowHeight(font);
    // A zero height would divide by zero below. A cursor above top, or a negative first, gives no
    // row.
    if (!font || height <= 0.0f || y < top || first < 0)
        return -1;
    // Truncates into row bands. With top 115 and height 14 (a 17-pixel font at 14/17), y 143 gives
    // row 2.
    const int row = int(float(y - top) / height);
    const int index = first + row;
    const SaveEntry* entry = list.At(index);
    if (row >= MaxRows || !entry)
        return -1;
    // Only the name's drawn width is tested, so the cursor over a date hovers no row.
    const int width = int(float(font->GetTextWidth(entry->DisplayName().c_str())) * Scale);
    return x >= left && x < left + width ? index : -1;
}

void SaveRows::Draw(const SaveList& list, int first, BitmapFont* font, Device* device, int cursorX, int cursorY) const
{
    if (!font)
        return;
    const int hovered = RowAt(list, first, font, cursorX, cursorY);
    const float height = RowHeight(font);
    // Computed once for all shown rows so the dates line up in one column.
    const int dateColumn = dateX >= 0 ? DateColumn(list, first, font) : -1;
    for (int row = 0; row < MaxRows; ++row) {
        const SaveEntry* entry = list.At(first + row);
        if (!entry)
            break;
        // Grey for another format wins over the hover red.
        if (!entry->IsValid() && greyOtherFormats)
            font->red = font->green = font->blue = 0.5f;
        else if (first + row == hovered)
            font->red = 0.8f, font->green = 0.1333f, font->blue = 0.1333f;
        else
            font->red = font->green = font->blue = 0.0f;
        const int y = top + int(float(row) * height);
        font->DrawText(device, left, y, Scale, entry->DisplayName().c_str());
        if (dateX >= 0)
            font->DrawText(device, dateColumn, y, Scale, entry->dateText.c_str());
    }
    // Later text drawn with the same font starts white again.
    font->red = font->green = font->blue = 1.0f;
}
