#pragma once

#include "menus/common/ScreenFlow.h"
#include "menus/flow/SaveListScreen.h"

#include <string>

// The in-game save screen: the player types a name (letters, digits, blank and "-", at most 18)
// or picks an existing save to write over, and Save (Enter, or a double click on a row) writes
// "Saves/<name>.sav". The game pauses while it is open.
class Save : public SaveListScreen {
public:
    static constexpr const char* Folder = "GameData/Menus/Save/";
    static constexpr int MaxNameLength = 18;

    static constexpr ScreenId Id = ScreenId::Save;
    explicit Save(const ScreenContext& context);
    ~Save() override;

    bool IsInGameMenu() const override { return true; }
    int Enter() override;
    void MouseDown(int button, int x, int y, bool doubleClick) override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;

    // Saves under the typed name; an empty name saves nothing. False when nothing was written.
    bool SaveNamed();
    // The character a key adds to the name, or 0 for a key that adds nothing.
    static char TypedCharacter(int code, bool shift);

    const std::string& GetName() const { return name; }
    // A picked save keeps its whole name, so that it is the file written over.
    void SetName(const std::string& text) { name = text; }
    ImageButton* GetSaveButton() const { return saveButton; }

private:
    void ScreenDraw() override;
    bool ScreenKeyDown(int code) override;
    void Free() override;

    ImageButton* saveButton = nullptr;
    std::string name;
    float blinkTimer = 0.5f;
    bool doubleClickSaved = false;
};
