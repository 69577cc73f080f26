/*
 * Sets up the debriefing art on top of ArtScreen. Enter picks the picture and the crawl text from
 * the mission result, and ends the program if the text has a byte the fonts cannot draw. OK and
 * all three keys lead back to Debrief, whose Enter sees this screen as the previous state and
 * shows the statistics. Repeat only restarts the crawl.
 */
#include "menus/flow/DebriefArt.h"

#include "app/framework/Application.h"
#include "app/framework/ImageButton.h"
#include "menus/campaign/CampaignAccess.h"
#include "menus/flow/Debrief.h"
#include "engine/core/EngineLog.h"
#include "menus/flow/TextLines.h"
#include "mission/files/MissionDefinition.h"
#include "mission/loading/LevelSetup.h"
#include "mission/session/MissionResult.h"
#include "mission/session/SessionLife.h"
#include "platform/os/VirtualKeys.h"

#include <cstdio>
#include <string>

namespace {

constexpr const char* folder = "Menus/Debrief/";

} // namespace

DebriefArt::DebriefArt(const ScreenContext& context) : ArtScreen(context) {}

const char* DebriefArt::WonPicture(const MissionDefinition& definition)
{
    // The won picture comes from the definition's carriedPath3 field. Debrief treats a non-empty
    // value as a mission having debriefing art.
    return definition.carriedPath3;
}

int DebriefArt::Enter()
{
    const MissionDefinition& definition = context.mission.setup.Definition();
    const bool won = context.mission.life.GetMissionResult() == MissionResult::Won;
    const std::string base = folder;
    LoadArt(base + "artbackdrop.tga", won ? std::string(WonPicture(definition)) : base + "artfail.tga",
            base + "arttexttop.tga", base + "arttextbottom.tga");
    okButton = AddButton(404, 426, base + "artok");
    repeatButton = AddButton(229, 426, base + "artrepeat");
    // Kept on the screen, and it picks the text: 1 after a clean win, 2 after a win with losses, 3
    // in every other case.
    squadLosses = won && SquadHadLosses(context);
    const char* text = definition.briefingTexts[won ? (squadLosses ? 2 : 1) : 3];
    // The fonts hold only ASCII: a text with any other byte ends the program.
    if (const int at = FindInvalidCharacter(text); at >= 0) {
        char message[64];
        // The message is cut to fit 63 characters.
        std::snprintf(message, sizeof message, "Debriefing text invalid at character %d!", at);
        LogToEngine("%s", message);
        context.application.Quit(message);
        // The crawl text is never set on this path; the screen ends with the quit.
        return 0;
    }
    SetCrawlText(text);
    return 0;
}

void DebriefArt::Free()
{
    okButton = repeatButton = nullptr;
    ArtScreen::Free();
}

bool DebriefArt::ScreenKeyDown(int code)
{
    using namespace platform::os;
    // Every exit key leads to the debriefing; this screen has no way back to the main menu.
    if (code == VK_BACK || code == VK_RETURN || code == VK_ESCAPE)
        context.flow.GoTo(ScreenId::Debrief);
    return false;
}

void DebriefArt::MouseUp(int button, int x, int y, float)
{
    if (button != 0)
        return;
    Widget* widget = context.application.FindWidgetAt(x, y, 0);
    if (widget && widget == repeatButton) {
        crawl.Restart();
    } else if (widget && widget == okButton) {
        // The pressed OK stays down until the debriefing is up.
        okButton->latched = true;
        KeyDown(platform::os::VK_RETURN);
    }
}
