/*
 * Shows the debriefing after a mission, but Enter first decides whether to show it at all. In
 * order, Enter sends a single-player mission that was left to the main menu or quits, hands over
 * to DebriefArt once when the mission has won art, and moves a network map change on to the
 * briefing or into the map. Entering the map is deferred to ScreenUpdate's next frame. Otherwise
 * Enter takes the statistics, picks the outcome text and music, starts the voice-over and wraps
 * the text. ScreenDraw paints all of this each frame. Continue and the keys meet in ScreenKeyDown,
 * which picks quitting, campaign planning, the campaign screen or the main menu.
 */
#include "menus/flow/Debrief.h"

#include "app/framework/Application.h"
#include "app/framework/ImageButton.h"
#include "app/framework/MenuDisplay.h"
#include "engine/font/BitmapFont.h"
#include "menus/campaign/CampaignAccess.h"
#include "menus/campaign/CampaignScreen.h"
#include "menus/campaign/PlanningScreen.h"
#include "menus/common/NetworkMapEntry.h"
#include "menus/flow/Briefing.h"
#include "menus/flow/DebriefArt.h"
#include "menus/flow/PlayerConfig.h"
#include "menus/flow/TextLines.h"
#include "menus/front/MainMenu.h"
#include "mission/RunningMission.h"
#include "mission/files/MissionDefinition.h"
#include "mission/loading/LevelSetup.h"
#include "mission/session/MissionResult.h"
#include "mission/session/SessionLife.h"
#include "multiplayer/NetworkClient.h"
#include "platform/os/Path.h"
#include "platform/os/VirtualKeys.h"
#include "renderer/Device.h"

#include <cstdio>
#include <strings.h>

namespace {

constexpr const char* backdropPath = "GameData/Menus/Debrief/backdrop.tga";
constexpr float TextScale = 0.8f;
constexpr float HeadingScale = 0.9f;
constexpr int TextX = 140;
constexpr int TextWidth = 490;
constexpr int LineSpacing = 13;

void SetColour(BitmapFont* font, float red, float green, float blue)
{
    font->red = red;
    font->green = green;
    font->blue = blue;
}

} // namespace

Debrief::~Debrief()
{
    Free();
}

Debrief::Debrief(const ScreenContext& context) : MenuScreen(context) {}

int Debrief::Enter()
{
    Application* application = &context.application;
    RunningMission* mission = &context.mission.running;
    SessionLife& life = context.mission.life;
    // Counting an unfinished network game as won makes the music and text chosen below the winning
    // ones.
    if (mission->IsNetworkGame() && life.GetMissionResult() == MissionResult::Running)
        life.SetMissionResult(MissionResult::Won);
    // The level may have run the display in its own mode; the debriefing is made for 800 x 600.
    SwitchToMenuDisplay(*application);
    // A link flag that is still set, or a result that is still Running, marks a single-player
    // mission that was left rather than finished, so no debriefing is shown. With quit-on-leave
    // set, the program ends instead.
    if (!mission->IsNetworkGame() && (multiplayerLink || life.GetMissionResult() == MissionResult::Running)) {
        // Cleared so that the flag does not carry into the next entry.
        multiplayerLink = false;
        if (application->GetQuitOnLeave())
            application->Quit(nullptr);
        else
            context.flow.GoTo(ScreenId::MainMenu);
        return 0;
    }

    // The 800 x 600 layout is centred on a larger window, as every other menu is.
    origin = MenuOrigin::Centred(application->GetDevice());
    backdrop = parts.Bitmap(backdropPath);
    continueButton = parts.Button(origin.x + 362, origin.y + 561, std::string(Folder) + "Continue");

    const int result = life.GetMissionResult();
    const bool won = result == MissionResult::Won;
    // Losses count only after a win: a win with losses picks the casualty tune and outcome text 2.
    const bool losses = won && SquadHadLosses(context);
    // The art screen, when there is one, plays this tune; the statistics play the plain outcome's.
    music = losses ? "Sound/Music/VictoryCasDebrief01.ogg"
                   : won ? "Sound/Music/VictoryDebrief01.ogg" : "Sound/Music/FailDebrief01.ogg";
    application->PlayMusic(music.c_str());

    const MissionDefinition& definition = context.mission.setup.Definition();
    // When DebriefArt hands back here, it is the previous state, so this test fails and the
    // debriefing proper opens. Without that test the two screens would send each other back and
    // forth.
    if (DebriefArt::WonPicture(definition)[0] && application->GetPreviousState() != context.flow.Get<DebriefArt>()) {
        context.flow.GoTo(ScreenId::DebriefArt);
        return 0;
    }
    // A network game that changes maps goes on to the next one's briefing and fit-out with the
    // session kept: the map cycle's choice, else the map the mission names to follow it, else the
    // mission the cycle has already made the current one (an empty path would leave nothing to
    // enter).
    std::string next = std::move(nextMapPath);
    // Moving the path out and then clearing it leaves the member empty, so a map choice never
    // reaches a later entry.
    nextMapPath.clear();
    // "None", in any letter case, means the mission names no follow-up map.
    if (next.empty() && strcasecmp(definition.followUpMap, "None") != 0)
        next = definition.followUpMap;
    if (multiplayerLink && briefing) {
        multiplayerLink = false;
        if (!next.empty())
            mission->SetMissionFile(next.c_str());
        // The statistics and lines are cleared so that any frame drawn before the deferred entry
        // shows nothing stale. The map itself is entered by ScreenUpdate, not from inside Enter.
        if (enterMapAtOnce && IsRemoteClient(mission->Role())) {
            statistics = {};
            outcomeLines.clear();
            enteringMap = true;
            return 0;
        }
        application->SetState(briefing);
        return 0;
    }
    // This line is only reached when no art screen is pending or after it has been shown, so the
    // tune chosen earlier is replaced by the plain outcome's tune.
    music = won ? "Sound/Music/VictoryDebrief01.ogg" : "Sound/Music/FailDebrief01.ogg";
    application->PlayMusic(music.c_str());
    statistics = DebriefStatistics::Take(context.mission.outcome);
    std::string outcome;
    const std::string path = mission->MissionFile();
    const platform::os::PathParts parts = platform::os::SplitPath(path);
    // Only ".mis" files (in any letter case) supply outcome texts; any other mission file shows no
    // outcome text. Text 1 is a win, 2 a win with losses, 3 a loss. An escape shows no text.
    if (strcasecmp(parts.ext.c_str(), ".mis") == 0) {
        if (won)
            outcome = definition.briefingTexts[losses ? 2 : 1];
        else if (result != MissionResult::Escaped)
            outcome = definition.briefingTexts[3];
        // A mission without a spoken debriefing plays nothing.
        if (won)
            voiceOver.Play(context.application.GetSoundSystem(), "Sound/Briefing/" + parts.fname + "s.ogg");
    }
    outcomeLines.clear();
    // The text is wrapped to 490 pixels at scale 0.8, measured with the same font that draws it.
    // Without the font, the outcome shows no lines.
    if (BitmapFont* font = application->GetFont(Application::CourierMedium))
        outcomeLines = BreakWords(ReplaceInvalidCharacters(outcome), TextWidth, TextScale, [font](std::string_view word) {
            return font->GetTextWidth(std::string(word).c_str());
        });
    return 0;
}

void Debrief::Free()
{
    // Cleared so that a pending map entry can never fire after the screen is left.
    enteringMap = false;
    players.Forget();
    voiceOver.Stop();
    parts.Release();
    backdrop = nullptr;
    continueButton = nullptr;
}

int Debrief::Leave()
{
    Free();
    return 0;
}

void Debrief::ScreenUpdate()
{
    if (enteringMap) {
        // The flag is cleared before entering the map so that the entry runs only once. The
        // default fit-out is taken first, so the player starts the map with it.
        enteringMap = false;
        PlayerConfig::TakeDefaultLoadout(context);
        EnterNetworkMap(context);
    }
}

void Debrief::ScreenDraw()
{
    Application* application = &context.application;
    Device* device = application->GetDevice();
    BitmapFont* font = application->GetFont(Application::CourierMedium);
    // Nothing is drawn until Enter has loaded the backdrop. Entries that passed straight on leave
    // it null.
    if (!device || !backdrop)
        return;
    const int x0 = origin.x, y0 = origin.y;
    backdrop->CopyTo(x0, y0, device->GetBackBuffer());
    if (!font)
        return;
    SetColour(font, 0.0f, 0.0f, 0.0f);
    // Outcome lines start at y 100 and are 13 apart, so ten lines end at y 217, clear of the
    // heading at 300.
    for (std::size_t i = 0; i < outcomeLines.size(); ++i)
        font->DrawText(device, x0 + TextX, y0 + 100 + int(i) * LineSpacing, TextScale, outcomeLines[i].c_str());

    const float heading[3] = {0.8f, 0.1333f, 0.1333f};
    // The colour is set and reset around each heading, because the font keeps its colour between
    // calls.
    SetColour(font, heading[0], heading[1], heading[2]);
    font->DrawText(device, x0 + TextX, y0 + 300, HeadingScale, "Mission Statistics");
    SetColour(font, 0.0f, 0.0f, 0.0f);
    font->DrawText(device, x0 + TextX, y0 + 316, TextScale, statistics.TimeText().c_str());
    for (std::size_t i = 0; i < statistics.members.size(); ++i) {
        const DebriefStatistics::Member& member = statistics.members[i];
        int x = 0, y = 0;
        // Blocks are placed by their order in the list, not by squad slot: the fourth entry (index
        // 3) lands at x 400, y 422 before the origin is added.
        DebriefStatistics::BlockPosition(int(i), &x, &y);
        x += x0;
        y += y0;
        SetColour(font, heading[0], heading[1], heading[2]);
        font->DrawText(device, x, y, HeadingScale, member.name.c_str());
        SetColour(font, 0.0f, 0.0f, 0.0f);
        font->DrawTextScaledf(device, x, y + 16, TextScale, "Mission Kills: %d", member.kills);
        font->DrawTextScaledf(device, x, y + 32, TextScale, "Head Shots: %d", member.headShots);
        font->DrawTextScaledf(device, x, y + 48, TextScale, "Silent Kills: %d", member.silentKills);
        font->DrawTextScaledf(device, x, y + 64, TextScale, "Hit Percentage: %d%%", member.HitPercentage());
    }
    // White is left set for the players line and for anything drawn with this font afterwards.
    SetColour(font, 1.0f, 1.0f, 1.0f);
    players.Draw(NetworkClient::IsConnected());
}

bool Debrief::ScreenKeyDown(int code)
{
    using namespace platform::os;
    if (code == VK_BACK || code == VK_RETURN || code == VK_ESCAPE) {
        Application* application = &context.application;
        // The flag is read before it is cleared; a command-line server goes on to a map only when
        // the flag was set.
        const bool mapChange = multiplayerLink;
        multiplayerLink = false;
        CampaignModel& campaign = CurrentCampaign(context);
        // A server started from the command line ends here, unless the game goes on to a map.
        if (context.flow.Get<Briefing>()->commandLineServer && !mapChange) {
            application->Quit(nullptr);
        } else if (campaign.IsActive()) {
            // Back at an LZ (the origin's too) with objectives still open the mission is flown
            // again; a campaign whose objectives are all done is completed by the campaign screen.
            const CampaignPlan& plan = campaign.GetPlan();
            // The squad's position is cut to whole numbers before the LZ test.
            if (plan.IsAtLZ(int(campaign.Travel().GetSquadX()), int(campaign.Travel().GetSquadY())) && plan.HasObjectivesLeft()) {
                // If the campaign cannot be reloaded, the screen stays on the debriefing.
                if (ReloadCampaign(context)) {
                    RestartCampaignMission(context);
                    context.flow.GoTo(ScreenId::PlanningScreen);
                }
            } else {
                context.flow.GoTo(ScreenId::CampaignScreen);
            }
        } else {
            context.flow.GoTo(ScreenId::MainMenu);
        }
    }
    return false;
}

void Debrief::MouseUp(int button, int x, int y, float)
{
    if (button != 0)
        return;
    Widget* widget = context.application.FindWidgetAt(x, y, 0);
    // Continue acts exactly as Return.
    if (widget && widget == continueButton)
        KeyDown(platform::os::VK_RETURN);
}
