/*
 * Runs a mission's illustrated prelude on top of ArtScreen. Enter loads the picture, the three
 * buttons, the crawl text and the title, and makes a black panel sprite. Each frame, DrawOverCrawl
 * counts the fade timer down and draws the panel and the title over the crawl until the timer runs
 * out. MouseUp turns OK and Back into Return and Escape, so clicks and keys share one switch in
 * ScreenKeyDown. Free drops the sprite and the button pointers before the base class frees the
 * rest.
 */
#include "menus/flow/BriefingArt.h"

#include "app/framework/Application.h"
#include "app/framework/ImageButton.h"
#include "engine/font/BitmapFont.h"
#include "engine/sprite/Sprite.h"
#include "menus/flow/Briefing.h"
#include "menus/flow/TextLines.h"
#include "menus/front/MainMenu.h"
#include "mission/files/MissionDefinition.h"
#include "mission/loading/LevelSetup.h"
#include "platform/os/VirtualKeys.h"
#include "renderer/Device.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* folder = "GameData/Menus/Briefing/";
constexpr float TitleScale = 0.85f;
constexpr int TitleCentreX = 315;
constexpr int TitleY = 138;

} // namespace

BriefingArt::BriefingArt(const ScreenContext& context) : ArtScreen(context) {}

BriefingArt::~BriefingArt()
{
    BriefingArt::Free();
}

// The character right after the first colon is overwritten, not inserted before: "Op: Dawn"
// becomes "Op:\nDawn". A colon at the very end, or no colon, leaves the text as it is. The text is
// cleaned first, so the colon search sees the text that is drawn.
std::string BriefingArt::TitleLines(const char* text)
{
    std::string lines = ReplaceInvalidCharacters(text);
    const std::size_t colon = lines.find(':');
    if (colon != std::string::npos && colon + 1 < lines.size())
        lines[colon + 1] = '\n';
    return lines;
}

int BriefingArt::Enter()
{
    const MissionDefinition& definition = context.mission.setup.Definition();
    LoadArt("Menus/Briefing/artbackdrop.tga", definition.artImage, std::string(folder) + "arttexttop.tga",
            std::string(folder) + "arttextbottom.tga");
    okButton = AddButton(404, 426, std::string(folder) + "artok");
    backButton = AddButton(41, 426, std::string(folder) + "artback");
    repeatButton = AddButton(221, 426, std::string(folder) + "artrepeat");
    SetCrawlText(definition.briefingTexts[0]);
    title = TitleLines(definition.title);
    // Both are reset so that entering the screen again replays the whole fade, and the title
    // counts as not drawn until a frame draws it.
    fadeTimer = FadeSeconds;
    titleShown = false;
    Device* device = context.application.GetDevice();
    blackness = std::make_unique<Sprite>(device, MenuParts::ResolveMenuPath("Menus/Briefing/blackness.tga").c_str());
    blackness->width = 640;
    blackness->height = 270;
    blackness->x = origin.x;
    blackness->y = origin.y;
    return 0;
}

void BriefingArt::Free()
{
    blackness.reset();
    okButton = backButton = repeatButton = nullptr;
    ArtScreen::Free();
}

void BriefingArt::DrawOverCrawl(float seconds)
{
    // Cleared first, so every early return reports that nothing was drawn this frame.
    titleShown = false;
    if (fadeTimer <= 0.0f)
        return;
    // A negative frame time counts as zero, so the timer never grows, and it stops at zero. With
    // 0.2 s left and a 0.5 s frame, the timer hits 0 and that frame draws nothing.
    fadeTimer = std::max(0.0f, fadeTimer - std::max(seconds, 0.0f));
    if (fadeTimer <= 0.0f)
        return;
    Application* application = &context.application;
    Device* device = application->GetDevice();
    // The panel stays opaque until the last second, then fades linearly: with 0.4 s left its alpha
    // is 0.4.
    blackness->alpha = std::min(fadeTimer, 1.0f);
    blackness->Draw(device);
    if (BitmapFont* font = application->GetFont(Application::Army)) {
        // The title stays opaque until 1.5 s are left, then fades over one second and is gone at
        // 0.5 s: with 1.0 s left its alpha is 0.5.
        font->alpha = fadeTimer < 1.5f ? std::max(fadeTimer - 0.5f, 0.0f) : 1.0f;
        // The width is measured at scale 1 and then scaled, so the title centres on x 315. A
        // 200-pixel title becomes 170 and is drawn from 315 - 85 = 230.
        const int width = int(float(font->GetTextWidth(title.c_str())) * TitleScale);
        font->DrawText(device, origin.x + TitleCentreX - width / 2, origin.y + TitleY, TitleScale, title.c_str());
        // Restored so that later text drawn with this font is not faded.
        font->alpha = 1.0f;
    }
    titleShown = true;
}

bool BriefingArt::ScreenKeyDown(int code)
{
    using namespace platform::os;
    if (code == VK_BACK || code == VK_ESCAPE)
        context.flow.GoTo(ScreenId::MainMenu);
    else if (code == VK_RETURN)
        context.flow.GoTo(ScreenId::Briefing);
    return false;
}

void BriefingArt::MouseUp(int button, int x, int y, float)
{
    if (button != 0)
        return;
    Widget* widget = context.application.FindWidgetAt(x, y, 0);
    if (!widget)
        return;
    // Repeat restarts only the crawl: the fade timer is left alone, so a title that has faded does
    // not come back.
    if (widget == repeatButton) {
        crawl.Restart();
        return;
    }
    if (widget != okButton && widget != backButton)
        return;
    // The chosen button stays pressed until the next screen is up.
    static_cast<ImageButton*>(widget)->latched = true;
    // The click goes through the key path: OK acts as Return (to the briefing) and Back as Escape
    // (to the main menu).
    KeyDown(widget == okButton ? platform::os::VK_RETURN : platform::os::VK_ESCAPE);
}
