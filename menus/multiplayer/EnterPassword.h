#pragma once

#include "menus/common/MenuScreen.h"
#include "menus/common/ScreenFlow.h"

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

    static constexpr ScreenId Id = ScreenId::EnterPassword;
    explicit EnterPassword(const ScreenContext& context);

    int Enter() override;
    int Leave() override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;

    const std::string& GetPassword() const { return password; }
    ImageButton* GetContinueButton() const { return continueButton; }

protected:
    void ScreenDraw() override;
    bool ScreenKeyDown(int code) override;

private:

    void Proceed();

    ImageButton* continueButton = nullptr;
    TextLabel* label = nullptr;
    std::string password;
    float cursor = 0.5f;
};
