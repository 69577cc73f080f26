/*
 * Runs the save list for a screen. Open makes the scroll bar and builds the list, Update keeps the
 * first shown row on the bar's position, and drawing and hit-testing go through the rows with the
 * CourierMedium font. The selection is held by name, not index, so a rebuild does not move it onto
 * another save. Deleting takes two presses, and the pending state lasts only while the centred
 * message shows.
 */
#include "menus/flow/SaveListPanel.h"

#include "app/framework/Application.h"
#include "app/framework/GameState.h"
#include "app/framework/ScrollBar.h"
#include "engine/font/BitmapFont.h"
#include "engine/sprite/Sprite.h"
#include "menus/common/ScreenFlow.h"
#include "menus/flow/MenuParts.h"
#include "mission/session/SessionLife.h"
#include "renderer/Device.h"

#include <cerrno>
#include <cstring>

void SaveListPanel::Open(MenuParts& parts, int x, int y, const char* barImages)
{
    // The unique_ptr moves into parts; the panel keeps only the pointer, which Close clears.
    bar = parts.Keep(std::make_unique<ScrollBar>(x, y, application.GetDevice(), 410, 0, false, barImages));
    ClearSelection();
    deletePending = false;
    first = 0;
    // Rebuilding after the bar exists gives the bar its entry count.
    Rebuild();
}

void SaveListPanel::Close()
{
    bar = nullptr;
    deletePending = false;
}

void SaveListPanel::Rebuild()
{
    list.Build();
    if (bar)
        bar->SetCount(list.Count());
    // Without a bar the list starts at entry 0.
    first = bar ? bar->GetPosition() : 0;
}

void SaveListPanel::Update()
{
    if (bar)
        first = bar->GetPosition();
    // Once the message time reaches 0 a further press asks again instead of deleting.
    if (deletePending && application.GetCenterMessageTime() == 0)
        deletePending = false;
}

void SaveListPanel::Draw(Device* device, int cursorX, int cursorY) const
{
    rows.Draw(list, first, application.GetFont(Application::CourierMedium), device, cursorX, cursorY);
}

void SaveListPanel::DrawScreen(D3DBitmap* backdrop, Sprite* overlay, const std::string& name, int nameX, int nameY,
                               const MissionAccess* overGame) const
{
    Device* device = application.GetDevice();
    if (!device)
        return;
    const MenuOrigin origin = MenuOrigin::Centred(device);
    // The game is drawn only with a loaded level; otherwise the backdrop, which may be null.
    if (overGame && overGame->life.IsLevelLoaded())
        overGame->screen.Draw();
    else if (backdrop)
        backdrop->CopyTo(origin.x, origin.y, device->GetBackBuffer());
    if (overlay)
        overlay->Draw(device);
    if (BitmapFont* font = application.GetFont(Application::CourierMedium)) {
        // The name is drawn black, then the colour goes back to white for later text in this font.
        font->red = font->green = font->blue = 0.0f;
        font->DrawText(device, nameX, nameY, 1.0f, name.c_str());
        font->red = font->green = font->blue = 1.0f;
    }
    int cursorX = 0, cursorY = 0;
    application.GetCursorPos(&cursorX, &cursorY);
    Draw(device, cursorX, cursorY);
}

int SaveListPanel::RowAt(int x, int y) const
{
    return rows.RowAt(list, first, application.GetFont(Application::CourierMedium), x, y);
}

bool SaveListPanel::Select(int index, bool onlyValid)
{
    const SaveEntry* entry = list.At(index);
    // With onlyValid false an entry of another format can be selected; selectedValid records that.
    if (!entry || (onlyValid && !entry->IsValid()))
        return false;
    selected = entry->name;
    selectedValid = entry->IsValid();
    return true;
}

void SaveListPanel::PressDelete()
{
    if (selected.empty())
        return;
    if (!deletePending) {
        deletePending = true;
        application.ShowCenterMessage(1.0f, 1.0f, 1.0f, DeletePrompt, DeleteMessageMs);
        return;
    }
    deletePending = false;
    application.ClearCenterMessage();
    // errno still holds the failed removal's error here.
    if (!list.Delete(selected))
        application.ShowMessage(4000, "Can't delete %s: %s", list.PathOf(selected).c_str(), std::strerror(errno));
    // The selection is cleared and the list read again whether or not the delete worked.
    ClearSelection();
    Rebuild();
}
