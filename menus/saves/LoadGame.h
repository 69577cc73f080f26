#pragma once

#include "menus/common/ScreenFlow.h"
#include "menus/flow/SaveListScreen.h"

// The load screen of the main menu: the saved games newest first with their dates, greyed (and
// not selectable) when of another format; Load (or a double click) loads the selected game,
// Delete deletes it on a second press, Cancel returns to the main menu.
class LoadGame : public SaveListScreen {
public:
    static constexpr const char* Folder = "GameData/Menus/LoadGame/";

    static constexpr ScreenId Id = ScreenId::LoadGame;
    explicit LoadGame(const ScreenContext& context);
    ~LoadGame() override;

    int Enter() override;
    void MouseDown(int button, int x, int y, bool doubleClick) override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;

    ImageButton* GetLoadButton() const { return loadButton; }
    ImageButton* GetDeleteButton() const { return deleteButton; }

private:
    void ScreenDraw() override;
    bool ScreenKeyDown(int code) override;
    void Free() override;

    ImageButton* loadButton = nullptr;
    ImageButton* deleteButton = nullptr;
};
