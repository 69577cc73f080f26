#pragma once

#include "menus/common/MenuScreen.h"
#include "menus/common/ScreenFlow.h"

#include <string>

class ImageButton;
class TextLabel;

// The door to networked play: the player's name and the profanity filter, then Join Game (the
// server list) or Host Game (a server starts and the host screen follows).
class Multiplayer : public MenuScreen {
public:
    static constexpr int NameSize = 25;
    static constexpr int MaxNameLength = 23;
    static constexpr int MaxNameWidth = 300;
    static constexpr float LabelScale = 0.8235294f;

    static constexpr ScreenId Id = ScreenId::Multiplayer;
    explicit Multiplayer(const ScreenContext& context);

    int Enter() override;
    int Leave() override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;

    enum Button { CancelButton, JoinGameButton, HostGameButton, ButtonCount };
    ImageButton* GetButton(Button button) const { return buttons[button]; }
    TextLabel* GetNameLabel() const { return nameLabel; }
    TextLabel* GetProfanityLabel() const { return profanityLabel; }
    const std::string& GetName() const { return name; }
    bool IsEditingName() const { return editing; }

protected:
    void ScreenDraw() override;
    bool ScreenKeyDown(int code) override;

private:

    void TypeKey(int code);
    // Trims the name, gives it to the options and saves them.
    void StoreName();
    void UpdateProfanityLabel();
    void JoinGame();
    void HostGame();

    ImageButton* buttons[ButtonCount] = {};
    TextLabel* nameLabel = nullptr;
    TextLabel* profanityLabel = nullptr;
    std::string name;
    bool editing = false;
    float cursor = 0.5f;
};
