#pragma once

#include "app/framework/GameState.h"
#include "app/framework/Singletons.h"
#include "menus/flow/GamePause.h"
#include "menus/flow/MenuParts.h"
#include "menus/flow/SaveListPanel.h"

#include <memory>

class ImageButton;
class Sound2D;
class Sprite;

// The in-game load screen over the running game: the saved games newest first, greyed when of
// another format; Load (or a double click) loads the selected one, Delete deletes it on a second
// press, cancel returns. The game pauses while it is open.
class Load : public GameState {
public:
    static constexpr const char* Folder = "GameData/Menus/Load/";

    static Load* Instance();
    ~Load() override;

    int Enter() override;
    int Leave() override;
    void Update() override;
    void Draw() override;
    void KeyDown(int code) override;
    void MouseDown(int button, int x, int y, bool doubleClick) override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;
    bool IsMenu() const override { return true; }

    SaveListPanel& Panel() { return panel; }
    ImageButton* GetLoadButton() const { return loadButton; }
    ImageButton* GetCancelButton() const { return cancelButton; }
    ImageButton* GetDeleteButton() const { return deleteButton; }

private:
    friend Load* SingletonInstance<Load>();
    Load() = default;

    void Back();
    void LoadSelected();
    void Free();

    MenuParts parts;
    GamePause pause;
    SaveListPanel panel;
    D3DBitmap* backdrop = nullptr;
    std::unique_ptr<Sprite> overlay;
    std::unique_ptr<Sound2D> buzzer;
    ImageButton* loadButton = nullptr;
    ImageButton* cancelButton = nullptr;
    ImageButton* deleteButton = nullptr;
    GameState* returnTo = nullptr;
    bool doubleClickLoaded = false;
};
