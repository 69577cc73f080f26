#include "menus/flow/Briefing.h"

#include "app/framework/Application.h"
#include "app/framework/GameState.h"
#include "app/framework/ImageButton.h"
#include "engine/core/q3DError.h"
#include "engine/font/BitmapFont.h"
#include "menus/campaign/CampaignAccess.h"
#include "menus/campaign/CampaignScreen.h"
#include "menus/campaign/PlanningScreen.h"
#include "menus/common/ShowMovieState.h"
#include "menus/flow/BriefingArt.h"
#include "menus/flow/Debrief.h"
#include "menus/flow/PlayerConfig.h"
#include "menus/flow/ScrollText.h"
#include "menus/flow/TextLines.h"
#include "menus/front/MainMenu.h"
#include "menus/front/Tutorials.h"
#include "menus/front/UserMissions.h"
#include "mission/RunningMission.h"
#include "mission/files/MissionDefinition.h"
#include "mission/loading/LevelSetup.h"
#include "mission/session/SessionLife.h"
#include "multiplayer/NetworkClient.h"
#include "platform/os/Path.h"
#include "platform/os/VirtualKeys.h"
#include "renderer/Device.h"
#include "world/World.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <strings.h>

namespace {

constexpr const char* backdropPath = "GameData/Menus/Briefing/backdrop.tga";
constexpr const char* musicPath = "Sound/Music/Briefing01.ogg";
constexpr const char* scrollImages = "GameData/Menus/HostGame";
constexpr float TextScale = 0.8f;

} // namespace

Briefing::~Briefing()
{
    Free();
}

Briefing::Briefing(const ScreenContext& context) : MenuScreen(context) {}

int Briefing::Enter()
{
    text.clear();
    if (startAtOnce) {
        startAtOnce = false;
        starting = true;
        return 0;
    }
    Application* application = &context.application;
    RunningMission* mission = &context.mission.running;
    Device* device = application->GetDevice();
    GameState* previous = application->GetPreviousState();
    campaign = CurrentCampaign(context).IsActive();
    if (campaign && previous == context.flow.Get<Debrief>()) {
        context.flow.GoTo(ScreenId::CampaignScreen);
        return 0;
    }

    backdrop = parts.Bitmap(backdropPath);
    application->PlayMusic(musicPath);

    const std::string path = mission->MissionFile();
    if (strcasecmp(platform::os::SplitPath(path).ext.c_str(), ".mis") == 0) {
        try {
            if (!context.mission.setup.LoadMission(path.c_str()))
                throw q3DError("Can't load %s", path.c_str());
        } catch (const q3DError& error) {
            application->ShowMessageText(8000, error.GetText());
            if (application->GetQuitOnLeave())
                application->Quit(error.GetText());
            else
                context.flow.GoTo(ScreenId::MainMenu);
            return 0;
        }
    }
    if (commandLineServer && mission->IsNetworkGame()) {
        ScreenKeyDown(platform::os::VK_RETURN);
        return 0;
    }
    const MissionDefinition& definition = context.mission.setup.Definition();
    // The fonts hold only ASCII: a mission text with any other byte ends the program (the load
    // has logged which text and where).
    for (int page = 0; page < MissionDefinition::BriefingTextCount; ++page) {
        if (const int at = FindInvalidCharacter(definition.briefingTexts[page]); at >= 0) {
            char message[64];
            std::snprintf(message, sizeof message, "%d Text invalid at character %d", page, at);
            application->Quit(message);
            return 0;
        }
    }
    const bool fromCampaign = previous == context.flow.Get<CampaignScreen>();
    // The movie comes first and the art after it: coming back from the art, the movie has been
    // seen, so the briefing shows.
    const bool fromArt = previous == context.flow.Get<BriefingArt>();
    if (definition.briefingMovie[0] && previous != context.flow.Get<ShowMovieState>() && !fromArt && !fromCampaign) {
        ShowMovieState* movie = context.flow.Get<ShowMovieState>();
        std::snprintf(movie->moviePath, sizeof movie->moviePath, "%s", definition.briefingMovie);
        movie->nextState = this;
        application->SetState(movie);
        return 0;
    }
    if (definition.artImage[0] && !fromArt && !fromCampaign) {
        context.flow.GoTo(ScreenId::BriefingArt);
        return 0;
    }

    const MenuOrigin origin = MenuOrigin::Centred(device);
    if (campaign) {
        continueButton = parts.Button(origin.x + 362, origin.y + 561, std::string(Folder) + "Continue");
        cancelButton = nullptr;
        // The campaign's briefing for its mission, "^" for a line break.
        text = ReplaceInvalidCharacters(CurrentCampaign(context).GetPlan().GetMissionBriefing());
        std::replace(text.begin(), text.end(), '^', '\n');
        // The campaign's spoken briefing, named after the campaign; a campaign without one is
        // read in silence.
        voiceOver.Play(context.application.GetSoundSystem(), std::string("Sound/Briefings/") + CurrentCampaign(context).GetPlan().GetCampaignName() + ".ogg");
    } else {
        continueButton = parts.Button(origin.x + 501, origin.y + 561, std::string(Folder) + "Continue-R");
        cancelButton = parts.Button(origin.x + 220, origin.y + 561, std::string(Folder) + "Cancel");
        text = ReplaceInvalidCharacters(definition.briefingTexts[0]);
    }
    scrollText = std::make_unique<ScrollText>(origin.x + 204, origin.y + 112, 376, 410, device, scrollImages);
    return 0;
}

void Briefing::Free()
{
    players.Forget();
    voiceOver.Stop();
    scrollText.reset();
    parts.Release();
    backdrop = nullptr;
    continueButton = cancelButton = nullptr;
}

int Briefing::Leave()
{
    Free();
    return 0;
}

void Briefing::ScreenUpdate()
{
    if (starting) {
        starting = false;
        StartMission(true);
        return;
    }
    // A network game's level, once loaded, runs on under the screen for the other players.
    if (missionUnder && context.mission.running.IsNetworkGame() && context.mission.life.IsLevelLoaded())
        context.mission.screen.Update();
}

void Briefing::ScreenDraw()
{
    Application* application = &context.application;
    Device* device = application->GetDevice();
    if (!device || !backdrop)
        return;
    const MenuOrigin origin = MenuOrigin::Centred(device);
    backdrop->CopyTo(origin.x, origin.y, device->GetBackBuffer());
    if (BitmapFont* font = application->GetFont(Application::CourierMedium); font && scrollText) {
        int cursorX = 0, cursorY = 0;
        application->GetCursorPos(&cursorX, &cursorY);
        font->red = font->green = font->blue = 0.0f;
        scrollText->Draw(text, font, TextScale, device, cursorX, cursorY);
        font->red = font->green = font->blue = 1.0f;
    }
    players.Draw(NetworkClient::IsConnected());
}

bool Briefing::ScreenKeyDown(int code)
{
    using namespace platform::os;
    // A campaign's briefing has no way back: Back and Esc are Enter.
    if ((code == VK_BACK || code == VK_ESCAPE) && campaign)
        return ScreenKeyDown(VK_RETURN);
    if (code == VK_BACK || code == VK_ESCAPE) {
        Application* application = &context.application;
        // A connection or download still pending is given up with the briefing.
        context.mission.running.CancelWait();
        if (application->GetQuitOnLeave())
            application->Quit(nullptr);
        else
            context.flow.GoTo(ScreenId::MainMenu);
    } else if (code == VK_RETURN) {
        const std::string commandLineMap = context.mission.running.CommandLineMap();
        GameState* previous = context.application.GetPreviousState();
        const bool fromList = previous == context.flow.Get<UserMissions>() || previous == context.flow.Get<Tutorials>();
        // The map given on the command line, reached from the main menu: a map description
        // (".mpb") is played after the fit-out, a mission file starts at once.
        if (!commandLineMap.empty() && !context.mission.running.IsNetworkGame() &&
            previous == context.flow.Get<MainMenu>()) {
            context.mission.setup.ResetPlayers();
            if (std::tolower(static_cast<unsigned char>(commandLineMap.back())) == 'b')
                context.flow.GoTo(ScreenId::PlayerConfig);
            else
                StartMission(false);
        }
        // A network game's players fit out next, and so does a command-line map whose briefing
        // came by its movie or art; the player configuration enters the map.
        else if (context.mission.running.IsNetworkGame() || (!commandLineMap.empty() && !fromList))
            context.flow.GoTo(ScreenId::PlayerConfig);
        // A campaign plans its route next; its missions start from the campaign screen.
        else if (campaign)
            context.flow.GoTo(ScreenId::PlanningScreen);
        else
            StartMission(false);
    }
    return false;
}

void Briefing::MouseUp(int button, int x, int y, float)
{
    if (button != 0)
        return;
    Widget* widget = context.application.FindWidgetAt(x, y, 0);
    if (widget && widget == continueButton)
        KeyDown(platform::os::VK_RETURN);
    else if (widget && widget == cancelButton)
        KeyDown(platform::os::VK_BACK);
}

namespace {

// The mission is the one picked on the Tutorials screen.
bool IsTutorial(ScreenFlow& flow, const std::string& path)
{
    const Tutorials* tutorials = flow.Get<Tutorials>();
    const int index = tutorials->GetSelectedIndex();
    if (index < 0 || index >= int(tutorials->GetEntries().size()))
        return false;
    std::string picked = tutorials->GetEntries()[std::size_t(index)].path;
    if (!picked.empty() && picked.back() == '/')
        picked.pop_back();
    return picked == path;
}

} // namespace

void Briefing::StartMission(bool fromCommandLine)
{
    Application* application = &context.application;
    RunningMission* mission = &context.mission.running;
    LevelSetup& setup = context.mission.setup;
    try {
        // From the command line the map given there is the mission; from this screen the one it
        // was entered with.
        const std::string chosen = mission->MissionFile();
        setup.ResetForNewGame();
        if (!fromCommandLine)
            mission->SetMissionFile(chosen.c_str());
        const std::string path = mission->MissionFile();
        // A mission from the lists starts through the User Missions screen, with the time and
        // weather set there (a tutorial plainly by day without rain); a start from the command
        // line keeps the map's own (its weather file, its first light).
        int timeOfDay = 0;
        bool raining = false;
        if (!fromCommandLine) {
            const UserMissions* list = context.flow.Get<UserMissions>();
            UserMissions::MissionWeather(list->GetTime(), list->GetWeather(), IsTutorial(context.flow, path), &timeOfDay, &raining);
        }
        if (!setup.LoadMission(path.c_str()))
            throw q3DError("Can't load %s", path.c_str());
        // Known before the level loads, so that its start save, which TRY AGAIN loads, keeps them.
        if (!fromCommandLine)
            setup.RequestStart([raining] { return raining; }, [timeOfDay] { return timeOfDay; });
        context.mission.life.BeginLevel();
        if (context.mission.life.IsLevelLoaded())
            application->SetState(&context.mission.screen);
    } catch (const q3DError& error) {
        application->ShowMessageText(8000, error.GetText());
        if (application->GetQuitOnLeave())
            application->Quit(error.GetText());
    }
}
