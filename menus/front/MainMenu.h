#pragma once

#include "menus/common/MenuScreen.h"
#include "menus/common/ScreenFlow.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ImageButton;
class Sprite;

// The front end's hub: the screen after the opening movie and the one every menu returns to.
// Its buttons lead to the campaign, the last saved game, the user missions, multiplayer, the
// saved games, the tutorials, the high scores, the options, the credits and out of the program.
// Behind them a collage of photographs fades in and out at random places.
class MainMenu : public MenuScreen {
public:
    static constexpr int PhotoCount = 10;
    // In the order they are handed to the Application's widget list.
    enum Button { NewCampaignButton, SingleMissionButton, MultiplayerButton, LoadGameButton, OptionsButton, ExitButton,
                  ContinueCampaignButton, CreditsButton, TutorialButton, HighScoresButton, ButtonCount };

    struct ShownPhoto {
        int photo;      // 0 .. PhotoCount - 1
        float lifetime; // seconds
        float age;      // seconds
    };

    static constexpr ScreenId Id = ScreenId::MainMenu;
    explicit MainMenu(const ScreenContext& context);

    // The options screen lies above the menus: the program hands it down at start-up.
    std::function<GameState*()> optionsScreen;
    // Ends the link to the master server (withdrawing a listing first): the menu hosts nothing.
    std::function<void()> leaveMasterServer;
    // The campaign named on the command line ("-campaign"), which New Campaign starts; empty for
    // the first campaign.
    std::string commandLineCampaign;
    ~MainMenu() override;

    int Enter() override;
    int Leave() override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;

    // The saved game the ContinueCampaign button loads ("Saves/<name>.sav", the one read or written
    // last by its access time, the first listed on a tie), or empty when there is none.
    static std::string FindLatestSave();
    // A photo's opacity at its age: fading in over its first quarter, out over its last.
    static float PhotoAlpha(float lifetime, float age);

    ImageButton* GetButton(int button) const { return button >= 0 && button < ButtonCount ? buttons[button] : nullptr; }
    const std::vector<ShownPhoto>& GetShownPhotos() const { return shown; }
    const Sprite* GetPhoto(int photo) const { return photo >= 0 && photo < PhotoCount ? photos[photo].get() : nullptr; }
    float GetCountdown() const { return countdown; }
    // Advances the collage by a frame of the given length (seconds).
    void StepPhotos(float frameTime);

protected:
    void ScreenUpdate() override;
    void ScreenDraw() override;
    bool ScreenKeyDown(int code) override;

private:

    void StartNewCampaign();

    ImageButton* buttons[ButtonCount] = {};
    std::unique_ptr<Sprite> photos[PhotoCount];
    std::vector<ShownPhoto> shown;
    float countdown = 0.0f;
};
