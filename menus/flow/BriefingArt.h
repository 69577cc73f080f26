#pragma once

#include "menus/common/ScreenFlow.h"
#include "menus/flow/ArtScreen.h"

#include <memory>
#include <string>

class Sprite;

// The illustrated prelude of a mission that names briefing art: the picture, the mission title
// on a black panel that fades out over five seconds, and the briefing text crawling upwards. OK
// goes on to the briefing, Back to the main menu, Repeat starts the crawl again.
class BriefingArt : public ArtScreen {
public:
    static constexpr float FadeSeconds = 5.0f;

    static constexpr ScreenId Id = ScreenId::BriefingArt;
    explicit BriefingArt(const ScreenContext& context);
    ~BriefingArt() override;

    bool IsInGameMenu() const override { return true; }
    int Enter() override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;

    // The title as drawn: the character after its first colon becomes a line break.
    static std::string TitleLines(const char* title);

    float GetFadeTimer() const { return fadeTimer; }
    // Whether the last frame drew the black panel and the title.
    bool IsTitleShown() const { return titleShown; }
    ImageButton* GetOkButton() const { return okButton; }
    ImageButton* GetBackButton() const { return backButton; }
    ImageButton* GetRepeatButton() const { return repeatButton; }

private:
    bool ScreenKeyDown(int code) override;
    void DrawOverCrawl(float seconds) override;
    void Free() override;

    std::unique_ptr<Sprite> blackness;
    std::string title;
    float fadeTimer = FadeSeconds;
    bool titleShown = false;
    ImageButton* okButton = nullptr;
    ImageButton* backButton = nullptr;
    ImageButton* repeatButton = nullptr;
};
