#pragma once

#include "app/framework/GameState.h"
#include "app/framework/Singletons.h"
#include "menus/flow/MenuParts.h"
#include "menus/flow/SaveListPanel.h"

class ImageButton;

// The load screen of the main menu: the saved games newest first with their dates, greyed (and
// not selectable) when of another format; Load (or a double click) loads the selected game,
// Delete deletes it on a second press, Cancel returns to the main menu.
class LoadGame : public GameState {
public:
    static constexpr const char* Folder = "GameData/Menus/LoadGame/";

    static LoadGame* Instance();
    ~LoadGame() override;

    int Enter() override;
    int Leave() override;
    void Update() override;
    void Draw() override;
    void KeyDown(int code) override;
    void MouseDown(int button, int x, int y, bool doubleClick) override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;
    bool IsMenu() const override { return false; }

    SaveListPanel& Panel() { return panel; }
    ImageButton* GetLoadButton() const { return loadButton; }
    ImageButton* GetCancelButton() const { return cancelButton; }
    ImageButton* GetDeleteButton() const { return deleteButton; }

private:
    friend LoadGame* SingletonInstance<LoadGame>();
    LoadGame() = default;

    void Free();

    MenuParts parts;
    SaveListPanel panel;
    D3DBitmap* backdrop = nullptr;
    ImageButton* loadButton = nullptr;
    ImageButton* cancelButton = nullptr;
    ImageButton* deleteButton = nullptr;
};
