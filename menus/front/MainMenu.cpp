/*
 * Runs the front end's hub screen. Enter ends any level session, lays out the buttons on an 800 x
 * 600 layout centred in the window, leaves out Continue and Credits when there is no save or no
 * credits movie, loads the photo sprites and starts the music. Each frame ScreenUpdate ages the
 * photo collage held in shown and countdown, and ScreenDraw draws the version and the photos with
 * their fading opacity. MouseUp matches the clicked widget against the buttons array and hands
 * control to another screen, either through context.flow or Application::SetState. Leave frees the
 * widgets and sprites, and the next Enter builds them again.
 */
#include "menus/front/MainMenu.h"

#include "app/framework/Application.h"
#include "app/framework/ImageButton.h"
#include "app/framework/MenuDisplay.h"
#include "engine/core/LocalRandom.h"
#include "engine/core/q3DError.h"
#include "engine/font/BitmapFont.h"
#include "engine/sprite/Sprite.h"
#include "menus/campaign/CampaignAccess.h"
#include "menus/common/ShowImageState.h"
#include "menus/common/ShowMovieState.h"
#include "menus/flow/Briefing.h"
#include "menus/front/HighScores.h"
#include "menus/front/Tutorials.h"
#include "menus/front/UserMissions.h"
#include "menus/multiplayer/Multiplayer.h"
#include "menus/saves/LoadGame.h"
#include "mission/RunningMission.h"
#include "mission/loading/LevelSetup.h"
#include "mission/save/GameSaves.h"
#include "platform/os/Directory.h"
#include "platform/os/File.h"
#include "platform/os/Path.h"
#include "platform/os/Window.h"
#include "renderer/Device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace {

constexpr const char* folder = "GameData/Menus/Main/";
constexpr const char* backdropPath = "GameData/Menus/Main/backdrop.tga";
constexpr const char* photoPattern = "GameData/Menus/Main/Photos/%02i.tga";
constexpr const char* creditsPath = "Movies/credits.avi";
constexpr const char* musicPath = "Sound/Music/menu.ogg";
constexpr const char* explainedPath = "GameData/Menus/Campaign/explained.tga";
constexpr const char* explainedVoicePath = "Sound/Briefings/campaign-tutorial.ogg";
constexpr const char* windowedText = "Multiplayer disabled in windowed mode to prevent cheats";
// Printed as "V1.00" in the bottom-left corner.
constexpr float Version = 1.0f;

struct Place {
    int x, y;
};
// In Button order; ContinueCampaign and Credits appear only when they have something to show.
const char* const buttonNames[MainMenu::ButtonCount] = {"NewCampaign", "SingleMission", "Multiplayer", "LoadGame",
                                                        "Options", "Exit", "ContinueCampaign", "Credits",
                                                        "Tutorial", "HighScores"};
// Offsets within the 800 x 600 layout, to which Enter adds the layout origin: in a 1024 x 768
// window, New Campaign (636, 202) lands at (748, 286).
const Place buttonPlaces[MainMenu::ButtonCount] = {{636, 202}, {634, 352}, {643, 302}, {648, 252}, {657, 502},
                                                   {670, 602}, {620, 152}, {658, 552}, {653, 402}, {610, 452}};
// With the credits present the column moves up one row so that Exit (602) stays on an 800 x 600
// screen.
constexpr int CreditsLift = 50;

// Existence here means the platform layer can open the file for reading.
bool PlainFileExists(const char* path)
{
    std::FILE* file = platform::os::OpenFile(path, "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

} // namespace

MainMenu::MainMenu(const ScreenContext& context) : MenuScreen(context)
{
    shown.reserve(16);
    // The pointer starts in the middle of the screen.
    if (Device* device = context.application.GetDevice())
        if (platform::os::Window* window = device->GetWindow())
            window->SetCursorPosition(device->GetTargetWidth() / 2, device->GetTargetHeight() / 2);
}

MainMenu::~MainMenu() = default;

std::string MainMenu::FindLatestSave()
{
    // The save read or written last: the greatest last-access time, the first found on ties.
    std::string latest;
    time_t latestTime = 0;
    for (const platform::os::DirectoryEntry& file : platform::os::ListDirectory("Saves/*.sav")) {
        if (file.isDirectory)
            continue;
        const std::string path = "Saves/" + file.name;
        // stat needs the real file-system path behind the game-relative one; a save that cannot be
        // resolved or stat'ed is skipped.
        const std::optional<std::string> resolved = platform::os::ResolvePath(path);
        struct stat status {};
        if (!resolved || ::stat(resolved->c_str(), &status) != 0)
            continue;
        // The empty check makes the first readable save win even when its access time is not above
        // zero; the strict comparison keeps the earlier one on equal times.
        if (latest.empty() || status.st_atime > latestTime) {
            latest = path;
            latestTime = status.st_atime;
        }
    }
    return latest;
}

// With a lifetime of 8 the quarter is 2: age 1 gives 0.5, age 4 gives 1, age 7 gives 0.5 and age 8
// gives 0.
float MainMenu::PhotoAlpha(float lifetime, float age)
{
    const float quarter = lifetime / 4.0f;
    if (age < quarter)
        return age / quarter;
    if (age < 3.0f * quarter)
        return 1.0f;
    return 1.0f - (age - 3.0f * quarter) / quarter;
}

int MainMenu::Enter()
{
    Application* application = &context.application;
    // Back from a level that ran in its own mode (a dropped client comes this way too).
    SwitchToMenuDisplay(*application);
    Device* device = application->GetDevice();
    // Each return to this menu ends the level session and empties the current campaign's roster
    // before anything else is set up.
    context.mission.setup.EndSession();
    CurrentCampaign(context).ClearRoster();
    // The game that may have been listed has ended with the session.
    if (leaveMasterServer)
        leaveMasterServer();

    LoadBackdrop(backdropPath);
    const int width = device->GetTargetWidth(), height = device->GetTargetHeight();
    // At 800 x 600 the origin is (0, 0); a larger window gets the layout centred.
    const int ox = (width - 800) / 2, oy = (height - 600) / 2;
    // Both checks run on every Enter, so a credits movie or a save that appears later shows its
    // button the next time the menu opens.
    const bool credits = PlainFileExists(creditsPath);
    const bool saved = !FindLatestSave().empty();
    for (int button = 0; button < ButtonCount; ++button) {
        buttons[button] = nullptr;
        // A left-out button stays null. MouseUp only compares it with a non-null widget, so a null
        // button can never match a click.
        if ((button == CreditsButton && !credits) || (button == ContinueCampaignButton && !saved))
            continue;
        // Without credits, Exit takes the Credits row at 552. With credits, every button rises 50,
        // so Exit moves from 602 to 552 and Credits from 552 to 502.
        int y = buttonPlaces[button].y;
        if (button == ExitButton && !credits)
            y = buttonPlaces[CreditsButton].y;
        else if (credits)
            y -= CreditsLift;
        buttons[button] = AddButton(folder, buttonNames[button], ox + buttonPlaces[button].x, oy + y);
    }
    // The accept button is New Campaign and the back button is Exit, the same actions that Enter
    // and Escape trigger in ScreenKeyDown.
    SetAcceptButton(buttons[NewCampaignButton]);
    SetBackButton(buttons[ExitButton]);
    application->PlayMusic(musicPath);

    for (int photo = 0; photo < PhotoCount; ++photo) {
        char path[64];
        // Photos are numbered from 1, so photo 0 loads "Photos/01.tga" and photo 9 loads
        // "Photos/10.tga".
        std::snprintf(path, sizeof path, photoPattern, photo + 1);
        photos[photo] = std::make_unique<Sprite>();
        photos[photo]->Load(device, path);
    }
    // Drops the collage left over from the previous visit.
    shown.clear();
    shown.shrink_to_fit();
    shown.reserve(16);
    // The delay before the first photo appears: half a second plus five times LocalRandomFloat().
    countdown = 5.0f * LocalRandomFloat() + 0.5f;
    return 0;
}

int MainMenu::Leave()
{
    ReleaseAll();
    // The pointers would dangle after ReleaseAll, so they are nulled before MouseUp can compare
    // against them.
    for (ImageButton*& button : buttons)
        button = nullptr;
    for (auto& photo : photos)
        photo.reset();
    context.application.ClearCenterMessage();
    return 0;
}

void MainMenu::StepPhotos(float frameTime)
{
    // A frame longer than a quarter second counts as a thousandth of a second, so a stall such as
    // a load does not age or expire the whole collage at once.
    const float step = frameTime > 0.25f ? 0.001f : frameTime;
    countdown -= step;
    if (countdown <= 0.0f) {
        // If the drawn photo is already on show, nothing is added and countdown stays at or below
        // zero, so the next frame tries again.
        const int photo = int(LocalRandom() % PhotoCount);
        bool onShow = false;
        for (const ShownPhoto& entry : shown)
            onShow = onShow || entry.photo == photo;
        if (!onShow) {
            // The placement is random within 400 x 400 from the layout origin.
            if (photos[photo]) {
                // Within the layout, which a larger window centres.
                photos[photo]->x = X0() + int(LocalRandom() % 400);
                photos[photo]->y = Y0() + int(LocalRandom() % 400);
            }
            // A new photo starts at age 0 with a lifetime of five times (LocalRandomFloat() + 1)
            // seconds.
            shown.push_back({photo, 5.0f * (LocalRandomFloat() + 1.0f), 0.0f});
            countdown = 5.0f * LocalRandomFloat() + 0.5f;
        }
    }
    for (ShownPhoto& entry : shown)
        entry.age += step;
    // A photo is dropped once its age passes its lifetime; at exactly the lifetime PhotoAlpha
    // gives it 0.
    std::erase_if(shown, [](const ShownPhoto& entry) { return entry.age > entry.lifetime; });
}

void MainMenu::ScreenUpdate()
{
    Application* application = &context.application;
    // Started straight into a screen or a game from the command line, the program ends when it
    // comes back here.
    if (application->GetQuitOnLeave()) {
        application->Quit(nullptr);
        return;
    }
    StepPhotos(application->GetFrameTime());
}

void MainMenu::ScreenDraw()
{
    Application* application = &context.application;
    Device* device = application->GetDevice();
    if (!device)
        return;
    if (BitmapFont* courier = application->GetFont(Application::Courier))
        courier->DrawTextScaledf(device, 0, device->GetTargetHeight() - 18, 1.0f, "V%.2f", Version);
    // Photos are drawn in the order they were added, so newer ones cover older ones, and opacity
    // is recomputed from age on every draw.
    for (const ShownPhoto& entry : shown) {
        Sprite* sprite = photos[entry.photo].get();
        if (!sprite)
            continue;
        sprite->alpha = PhotoAlpha(entry.lifetime, entry.age);
        sprite->Draw(device);
    }
}

void MainMenu::StartNewCampaign()
{
    Application* application = &context.application;
    RunningMission& mission = context.mission.running;
    context.mission.setup.ResetForNewGame();
    // A map named on the command line skips the campaign choice and goes straight to its briefing.
    if (mission.CommandLineMap()[0]) {
        mission.SetMissionFile(mission.CommandLineMap());
        context.flow.GoTo(ScreenId::Briefing);
        return;
    }
    try {
        ChooseCampaign(context, commandLineCampaign.c_str());
        ReloadRoster(context);
    } catch (const q3DError& error) {
        // The main menu stays current.
        TellCampaignLoadFailed(context, error.GetText());
        return;
    }
    // Cleared here. A campaign started from the user missions list sets it instead.
    CurrentCampaign(context).continueFlag = false;
    // The campaign's explanation, then its briefing.
    ShowImageState* image = context.flow.Get<ShowImageState>();
    // Paths are copied with snprintf, so a long path is cut to the buffer size rather than
    // overflowing it.
    std::snprintf(image->imagePath, sizeof image->imagePath, "%s", explainedPath);
    std::snprintf(image->soundPath, sizeof image->soundPath, "%s", explainedVoicePath);
    // When the voice file cannot be opened, the image screen gets an empty sound path.
    if (!PlainFileExists(explainedVoicePath))
        image->soundPath[0] = '\0';
    image->nextState = context.flow.Get<Briefing>();
    application->SetState(image);
}

bool MainMenu::ScreenKeyDown(int code)
{
    Application* application = &context.application;
    // Backspace (8) and Escape (27) quit the program and Enter (13) starts a new campaign; the key
    // is never reported as handled.
    if (code == 8 || code == 27) {
        application->Quit(nullptr);
    } else if (code == 13) {
        StartNewCampaign();
    }
    return false;
}

void MainMenu::MouseUp(int button, int x, int y, float secondsSincePress)
{
    Application* application = &context.application;
    Widget* widget = application->FindWidgetAt(x, y, 0);
    if (!widget)
        return;
    if (widget == buttons[ContinueCampaignButton]) {
        // The save is looked up again at click time rather than reusing the one found in Enter.
        const std::string save = FindLatestSave();
        context.mission.setup.SwitchResolution();
        if (!context.mission.saves.LoadSavedGame(save.c_str()))
            application->ShowMessage(4000, "Can't load %s", save.c_str());
    } else if (widget == buttons[SingleMissionButton]) {
        context.flow.GoTo(ScreenId::UserMissions);
    } else if (widget == buttons[MultiplayerButton]) {
        if (application->IsWindowed()) {
            // Multiplayer is refused in a windowed application.
            application->ShowMessageText(3000, windowedText);
        } else {
            LevelSetup& setup = context.mission.setup;
            // The session and players are reset and the first member slot is taken before the
            // multiplayer screen opens.
            setup.ResetSession();
            setup.ResetPlayers();
            context.mission.running.TakeFirstMemberSlot(true);
            context.flow.GoTo(ScreenId::Multiplayer);
        }
    } else if (widget == buttons[LoadGameButton]) {
        context.flow.GoTo(ScreenId::LoadGame);
    } else if (widget == buttons[TutorialButton]) {
        context.flow.GoTo(ScreenId::Tutorials);
    } else if (widget == buttons[HighScoresButton]) {
        context.flow.GoTo(ScreenId::HighScores);
    } else if (widget == buttons[OptionsButton]) {
        // optionsScreen may be unset, and then a message is shown instead of a screen change.
        if (optionsScreen)
            application->SetState(optionsScreen());
        else
            application->ShowMessageText(3000, "No options screen was handed to the main menu.");
    } else if (widget == buttons[CreditsButton]) {
        ShowMovieState* movie = context.flow.Get<ShowMovieState>();
        std::snprintf(movie->moviePath, sizeof movie->moviePath, "%s", creditsPath);
        movie->secondMoviePath[0] = '\0';
        // After the credits the movie screen returns here, so Enter runs again and rebuilds the
        // menu.
        movie->nextState = this;
        application->SetState(movie);
    } else if (widget == buttons[ExitButton]) {
        // A click on Exit is meant, whenever it comes.
        application->Quit(nullptr);
    } else {
        // Clicks on other widgets fall through to the base screen.
        MenuScreen::MouseUp(button, x, y, secondsSincePress);
    }
}
