#pragma once

#include "menus/common/ScreenFlow.h"
#include "menus/flow/SaveListScreen.h"

#include <memory>

class Sound2D;

// The in-game load screen over the running game: the saved games newest first, greyed when of
// another format; Load (or a double click) loads the selected one, Delete deletes it on a second
// press, cancel returns. The game pauses while it is open.
class Load : public SaveListScreen {
public:
    static constexpr const char* Folder = "GameData/Menus/Load/";

    static constexpr ScreenId Id = ScreenId::Load;
    explicit Load(const ScreenContext& context);
    ~Load() override;

    bool IsInGameMenu() const override { return true; }
    int Enter() override;
    void MouseDown(int button, int x, int y, bool doubleClick) override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;

    ImageButton* GetLoadButton() const { return loadButton; }
    ImageButton* GetDeleteButton() const { return deleteButton; }

private:
    void ScreenDraw() override;
    bool ScreenKeyDown(int code) override;
    void LoadAndSay();
    void Free() override;

    std::unique_ptr<Sound2D> buzzer;
    ImageButton* loadButton = nullptr;
    ImageButton* deleteButton = nullptr;
    bool doubleClickLoaded = false;
};
