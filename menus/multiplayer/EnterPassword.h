#pragma once

#include "app/framework/Singletons.h"
#include "menus/common/MenuScreen.h"

#include <string>

class ImageButton;
class TextLabel;

// Asks for a server's password: for a protected server the player joins, and for the host's own
// game. Enter, Escape and Continue all go on with what was typed; a refused password leaves the
// screen up for another try.
class EnterPassword : public MenuScreen {
public:
    static constexpr int MaxLength = 10;
    static constexpr int MaxWidth = 300;

    static EnterPassword* Instance();

    int Enter() override;
    int Leave() override;
    void Update() override;
    void Draw() override;
    void KeyDown(int code) override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;

    const std::string& GetPassword() const { return password; }
    ImageButton* GetContinueButton() const { return continueButton; }

private:
    friend EnterPassword* SingletonInstance<EnterPassword>();
    EnterPassword() = default;

    void Proceed();

    ImageButton* continueButton = nullptr;
    TextLabel* label = nullptr;
    std::string password;
    float cursor = 0.5f;
};
