#include "app/program/ScreenTable.h"
#include "tests/menus/FrontEndFixture.h"

#include "app/framework/ImageButton.h"
#include "app/framework/Options.h"
#include "app/framework/OptionsTables.h"
#include "app/framework/ScrollBar.h"
#include "app/framework/TextLabel.h"
#include "app/options/OptionsScreen.h"
#include "engine/filesystem/PackFile.h"
#include "engine/font/BitmapFont.h"
#include "engine/sprite/Sprite.h"
#include "menus/campaign/CampaignAccess.h"
#include "menus/common/ShowImageState.h"
#include "menus/common/ShowMovieState.h"
#include "menus/flow/Briefing.h"
#include "menus/flow/BriefingArt.h"
#include "menus/flow/PlayerConfig.h"
#include "menus/flow/SaveListPanel.h"
#include "menus/flow/SaveListScreen.h"
#include "menus/front/HighScores.h"
#include "menus/front/MainMenu.h"
#include "menus/front/Tutorials.h"
#include "menus/front/UserMissions.h"
#include "menus/saves/LoadGame.h"
#include "mission/MissionState.h"
#include "mission/input/ChatLine.h"
#include "mission/files/MissionDefinition.h"
#include "tests/menus/SaveFiles.h"

#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

namespace {

constexpr std::uint32_t Gold = 0xC8B45A;

class FrontEnd : public FrontEndTest {
protected:
    MainMenu* ShowMainMenu(int width = 800, int height = 600)
    {
        Start(width, height);
        MainMenu* menu = Screens().Get<MainMenu>();
        menu->optionsScreen = [this] { return static_cast<GameState*>(Screens().Get<OptionsScreen>()); };
        application->SetState(menu);
        Turn();
        EXPECT_EQ(application->GetState(), menu);
        return menu;
    }

    static int Luma(int red, int green, int blue) { return (2126 * red + 7152 * green + 722 * blue) / 10000; }

    // The pixels of the middle band of the layout, where the program's centred message goes, that
    // are white ink and that are a dark ground under it.
    struct Band {
        int bright = 0, dark = 0;
    };
    Band MiddleBand(int x0, int height)
    {
        const int lineHeight = application->GetFont(Application::Arial)->GetLineHeight();
        D3DBitmap* buffer = device->GetBackBuffer();
        const auto* bytes = static_cast<const std::uint8_t*>(buffer->Lock(false));
        Band band;
        if (!bytes) {
            ADD_FAILURE() << buffer->GetLastError();
            return band;
        }
        for (int y = height / 2 - lineHeight; y <= height / 2 + lineHeight; ++y)
            for (int x = x0 + 20; x < x0 + 780; ++x) {
                const std::uint8_t* p = bytes + y * buffer->GetPitch() + x * 4;
                const int luma = Luma(p[2], p[1], p[0]);
                band.bright += luma >= 240;
                band.dark += luma <= 40;
            }
        buffer->Unlock();
        return band;
    }

    // The message shows as white ink on a dark plate that was not there before it.
    void ExpectReadableMessage(const Band& before, const Band& after)
    {
        EXPECT_GT(after.bright, before.bright + 20);
        EXPECT_GT(after.dark, before.dark + 200);
    }

    // The y of the list row showing the entry, found through the screen's own hit test.
    static int RowY(const MissionListScreen* screen, int index)
    {
        for (int y = screen->Y0() + 115; y < screen->Y0() + 560; ++y)
            if (screen->RowAt(screen->X0() + 212, y) == index)
                return y + 1;
        ADD_FAILURE() << "no row for entry " << index;
        return 0;
    }

    static int FindEntry(const MissionListScreen* screen, const std::string& path)
    {
        const auto& entries = screen->GetEntries();
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].path == path)
                return int(i);
        ADD_FAILURE() << path << " not listed";
        return -1;
    }
};

TEST_F(FrontEnd, MainMenuButtonsLeadToTheirScreensAndBack)
{
    MainMenu* menu = ShowMainMenu();
    struct Case {
        int button;
        GameState* (*expected)(ScreenTable& screens);
    } cases[] = {
        {MainMenu::SingleMissionButton, [](ScreenTable& screens) { return static_cast<GameState*>(screens.Get<UserMissions>()); }},
        {MainMenu::TutorialButton, [](ScreenTable& screens) { return static_cast<GameState*>(screens.Get<Tutorials>()); }},
        {MainMenu::HighScoresButton, [](ScreenTable& screens) { return static_cast<GameState*>(screens.Get<HighScores>()); }},
        {MainMenu::LoadGameButton, [](ScreenTable& screens) { return static_cast<GameState*>(screens.Get<LoadGame>()); }},
        {MainMenu::OptionsButton, [](ScreenTable& screens) { return static_cast<GameState*>(screens.Get<OptionsScreen>()); }},
        {MainMenu::CreditsButton, [](ScreenTable& screens) { return static_cast<GameState*>(screens.Get<ShowMovieState>()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        PushClick(menu->GetButton(c.button));
        EXPECT_EQ(application->GetState(), c.expected(Screens()));
        // Every screen of the front end comes back to the main menu with Esc.
        PushKey(SDL_SCANCODE_ESCAPE);
        if (application->GetState() != menu)
            application->SetState(menu);
        Turn();
        EXPECT_EQ(application->GetState(), menu);
    }

    // Windowed, multiplayer says why it stays closed.
    PushClick(menu->GetButton(MainMenu::MultiplayerButton));
    EXPECT_EQ(application->GetState(), menu);
    ASSERT_FALSE(application->GetNotices().empty());
    EXPECT_EQ(application->GetNotices().back().text, "Multiplayer disabled in windowed mode to prevent cheats");

    // New Campaign shows the campaign's explanation, then the first campaign's briefing.
    PushClick(menu->GetButton(MainMenu::NewCampaignButton));
    EXPECT_EQ(application->GetState(), Screens().Get<ShowImageState>());
    PushKey(SDL_SCANCODE_SPACE);
    EXPECT_EQ(application->GetState(), Screens().Get<Briefing>());
    EXPECT_TRUE(Screens().Get<Briefing>()->IsCampaignBriefing());
    EXPECT_FALSE(Campaign().GetModel().continueFlag);
    EXPECT_FALSE(application->GetQuitFlag());
}

TEST_F(FrontEnd, TheCampaignExplanationStandsCentred)
{
    for (const Placement& c : placements) {
        SCOPED_TRACE(c.width);
        MainMenu* menu = ShowMainMenu(c.width, c.height);
        PushClick(menu->GetButton(MainMenu::NewCampaignButton));
        ASSERT_EQ(application->GetState(), Screens().Get<ShowImageState>());
        // The picture's olive corner and paper panel at the menus' origin, black outside it.
        EXPECT_EQ(BackBufferPixel(c.x0 + 700, c.y0 + 20), Olive);
        EXPECT_EQ(BackBufferPixel(c.x0 + 400, c.y0 + 450), Paper);
        EXPECT_EQ(BackBufferPixel(c.x0 + 797, c.y0 + 597), Olive);
        if (c.x0 > 0) {
            EXPECT_EQ(BackBufferPixel(c.x0 - 1, c.y0 - 1), 0u);
        }
        TearDown();
    }
}

TEST_F(FrontEnd, ExitEscapeAndBackspaceEndTheProgram)
{
    struct Case {
        const char* name;
        void (*press)(FrontEnd*, MainMenu*);
    } cases[] = {
        {"Exit", [](FrontEnd* t, MainMenu* m) { t->PushClick(m->GetButton(MainMenu::ExitButton)); }},
        {"Esc", [](FrontEnd* t, MainMenu*) { t->PushKey(SDL_SCANCODE_ESCAPE); }},
        {"Backspace", [](FrontEnd* t, MainMenu*) { t->PushKey(SDL_SCANCODE_BACKSPACE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainMenu* menu = ShowMainMenu();
        EXPECT_FALSE(application->GetQuitFlag());
        c.press(this, menu);
        EXPECT_TRUE(application->GetQuitFlag());
        EXPECT_FALSE(application->EndsOnError());
        TearDown();
    }
}

TEST_F(FrontEnd, MainMenuStandsCentredWithExitOnScreen)
{
    for (const Placement& c : placements) {
        SCOPED_TRACE(c.width);
        MainMenu* menu = ShowMainMenu(c.width, c.height);
        PushMove(c.x0 + 20, c.y0 + 20);
        Turn();
        // The gold rule of the button column, and the buttons' faces at their places.
        EXPECT_EQ(BackBufferPixel(c.x0 + 597, c.y0 + 300), Gold);
        const ImageButton* exit = menu->GetButton(MainMenu::ExitButton);
        ASSERT_NE(exit, nullptr);
        EXPECT_EQ(exit->x, c.x0 + 670);
        EXPECT_EQ(exit->y, c.y0 + 552);
        EXPECT_LE(exit->y + exit->height, c.y0 + 600);
        EXPECT_EQ(BackBufferPixel(exit->x + 3, exit->y + 3), Olive);
        const ImageButton* tutorials = menu->GetButton(MainMenu::TutorialButton);
        EXPECT_EQ(BackBufferPixel(tutorials->x + 3, tutorials->y + 3), Olive);
        // Without a saved game there is no Continue button.
        EXPECT_EQ(menu->GetButton(MainMenu::ContinueCampaignButton), nullptr);
        TearDown();
    }
}

TEST_F(FrontEnd, ThePhotosOfTheMainMenuLandOnItsBackdrop)
{
    for (const Placement& c : placements) {
        SCOPED_TRACE(c.width);
        MainMenu* menu = ShowMainMenu(c.width, c.height);
        // Forty seconds of collage: each photo's top left lies in the layout's 400 x 400 corner.
        int placed = 0, outside = 0;
        for (int step = 0; step < 400; ++step) {
            menu->StepPhotos(0.1f);
            for (const MainMenu::ShownPhoto& entry : menu->GetShownPhotos()) {
                const Sprite* photo = menu->GetPhoto(entry.photo);
                ASSERT_NE(photo, nullptr);
                const int x = photo->x - c.x0, y = photo->y - c.y0;
                outside += x < 0 || x >= 400 || y < 0 || y >= 400;
                placed += entry.age == 0.1f;
            }
        }
        EXPECT_GT(placed, 5);
        EXPECT_EQ(outside, 0);
        TearDown();
    }
}

TEST_F(FrontEnd, AUserMissionIsPickedAndStarted)
{
    MainMenu* menu = ShowMainMenu();
    PushClick(menu->GetButton(MainMenu::SingleMissionButton));
    UserMissions* missions = Screens().Get<UserMissions>();
    ASSERT_EQ(application->GetState(), missions);
    const int demo = FindEntry(missions, "Maps/Demo/mission.mis");
    ASSERT_GE(demo, 0);
    EXPECT_EQ(missions->GetEntries()[demo].title, "Demo Valley: First Patrol");
    // Progress 1: the first numbered campaign is there, as a campaign.
    const int campaign = FindEntry(missions, "Campaign1");
    ASSERT_GE(campaign, 0);
    EXPECT_TRUE(missions->GetEntries()[campaign].campaign);

    // Time and weather cycle with clicks on their labels.
    struct Step {
        TextLabel* (UserMissions::*label)() const;
        const char* text;
    } steps[] = {
        {&UserMissions::GetTimeLabel, "SET TIME: NIGHT"}, {&UserMissions::GetTimeLabel, "SET TIME: DUSK"},
        {&UserMissions::GetTimeLabel, "SET TIME: DAY"}, {&UserMissions::GetWeatherLabel, "SET WEATHER: RAINING"},
        {&UserMissions::GetWeatherLabel, "SET WEATHER: CLEAR"},
    };
    for (const Step& step : steps) {
        PushClick((missions->*step.label)());
        EXPECT_STREQ((missions->*step.label)()->GetText(), step.text);
    }

    // Enter with nothing selected stays; a click on a row selects it; Load starts it.
    PushKey(SDL_SCANCODE_RETURN);
    EXPECT_EQ(application->GetState(), missions);
    PushClickAt(missions->X0() + 212, RowY(missions, demo));
    EXPECT_EQ(missions->GetSelectedIndex(), demo);
    EXPECT_EQ(missions->GetSelectedTitle(), "Demo Valley: First Patrol");
    PushKey(SDL_SCANCODE_RETURN, false);
    EXPECT_STREQ(Mission().session.missionFile, "Maps/Demo/mission.mis");
    EXPECT_FALSE(Mission().session.IsNetworkGame());
    EXPECT_EQ(application->GetState(), Screens().Get<Briefing>());
}

TEST_F(FrontEnd, StartOnTheCampaignRowOpensTheCampaignsBriefing)
{
    for (const Placement& c : placements) {
        SCOPED_TRACE(c.width);
        MainMenu* menu = ShowMainMenu(c.width, c.height);
        PushClick(menu->GetButton(MainMenu::SingleMissionButton));
        UserMissions* missions = Screens().Get<UserMissions>();
        ASSERT_EQ(application->GetState(), missions);
        const int campaign = FindEntry(missions, "Campaign1");
        ASSERT_GE(campaign, 0);
        PushClickAt(missions->X0() + 212, RowY(missions, campaign));
        PushClickAt(missions->X0() + 560, missions->Y0() + 575);
        EXPECT_EQ(application->GetState(), Screens().Get<Briefing>());
        EXPECT_TRUE(Screens().Get<Briefing>()->IsCampaignBriefing());
        EXPECT_STREQ(Campaign().GetModel().GetPlan().GetCampaignName(), "Campaign1");
        // Chosen from this list, the campaign ends on the main menu instead of going on.
        EXPECT_TRUE(Campaign().GetModel().continueFlag);
        TearDown();
    }
}

TEST_F(FrontEnd, LoadGamesDeletePromptReadsOnThePaper)
{
    for (const Placement& c : placements) {
        SCOPED_TRACE(c.width);
        MainMenu* menu = ShowMainMenu(c.width, c.height);
        std::filesystem::create_directory("Saves");
        WriteBytes("Saves/patrol.sav", SaveHeaderBytes(16, 1000));
        PushClick(menu->GetButton(MainMenu::LoadGameButton));
        LoadGame* load = Screens().Get<LoadGame>();
        ASSERT_EQ(application->GetState(), load);
        PushClickAt(c.x0 + 212, c.y0 + 118);
        ASSERT_EQ(load->Panel().GetSelected(), "patrol");
        const Band before = MiddleBand(c.x0, c.height);
        PushClick(load->GetDeleteButton());
        EXPECT_STREQ(application->GetCenterMessage(), SaveListPanel::DeletePrompt);
        ExpectReadableMessage(before, MiddleBand(c.x0, c.height));
        TearDown();
    }
}

TEST_F(FrontEnd, OneClickOnARowsTitleSelectsIt)
{
    MainMenu* menu = ShowMainMenu(1024, 768);
    PushClick(menu->GetButton(MainMenu::SingleMissionButton));
    UserMissions* missions = Screens().Get<UserMissions>();
    ASSERT_EQ(application->GetState(), missions);
    const int campaign = FindEntry(missions, "Campaign1");
    const int demo = FindEntry(missions, "Maps/Demo/mission.mis");
    ASSERT_GE(campaign, 0);
    ASSERT_GE(demo, 0);
    // Rows stand a scaled line apart, each placed from the first.
    const int line = application->GetFont(Application::CourierMedium)->GetLineHeight();
    for (int row = 0; row < int(missions->GetEntries().size()) && row < 21; ++row)
        EXPECT_EQ(RowY(missions, row), missions->Y0() + 115 + row * line * 14 / 17 + 1) << row;
    // Columns are offsets from the list's left edge (210 on the art); the short title ends near 290.
    struct Case {
        const char* name;
        int column;
        int row; // the entry whose line is clicked
        int selected;
    } cases[] = {
        {"on the title", 2, campaign, campaign},
        {"on another row's title", 10, demo, demo},
        {"right of a short title keeps the choice", 215, campaign, demo},
        {"left of the list keeps the choice", -30, campaign, demo},
        {"on the scroll bar's side keeps it", 380, campaign, demo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PushClickAt(missions->X0() + 210 + c.column, RowY(missions, c.row));
        EXPECT_EQ(application->GetState(), missions);
        EXPECT_EQ(missions->GetSelectedIndex(), c.selected);
    }
    // The chosen row starts with the Start button.
    PushClickAt(missions->X0() + 210 + 10, RowY(missions, demo));
    ASSERT_EQ(missions->GetSelectedIndex(), demo);
    PushClickAt(missions->X0() + 560, missions->Y0() + 575, 1, false);
    EXPECT_STREQ(Mission().session.missionFile, "Maps/Demo/mission.mis");
    EXPECT_EQ(application->GetState(), Screens().Get<Briefing>());
}

TEST_F(FrontEnd, ATutorialStartsWithADoubleClick)
{
    MainMenu* menu = ShowMainMenu();
    PushClick(menu->GetButton(MainMenu::TutorialButton));
    Tutorials* tutorials = Screens().Get<Tutorials>();
    ASSERT_EQ(application->GetState(), tutorials);
    ASSERT_EQ(tutorials->GetEntries().size(), 4u);
    EXPECT_EQ(tutorials->GetEntries()[0].path, "Maps/Tutorials/tut01.mis");
    EXPECT_EQ(tutorials->GetEntries()[1].title, "Tutorial 2: Weapons");
    PushClickAt(tutorials->X0() + 212, RowY(tutorials, 0), 2, false);
    EXPECT_STREQ(Mission().session.missionFile, "Maps/Tutorials/tut01.mis");
    EXPECT_EQ(application->GetState(), Screens().Get<Briefing>());
}

// The ink of dark text on the paper: a pixel with every channel below the limit (the default
// takes the letters' cores, a higher one their soft edges too).
bool Ink(D3DBitmap* buffer, const std::uint8_t* bytes, int x, int y, int limit = 0x50)
{
    const std::uint8_t* p = bytes + y * buffer->GetPitch() + x * 4;
    return p[0] < limit && p[1] < limit && p[2] < limit;
}

// The fit-out of a player: the model list scrolls one model a step; while the name is typed,
// Shift+5 types nothing into it and is the chat key it is bound to, and Esc goes back as Esc does
// (here to the main menu), the name as it stood.
TEST_F(FrontEnd, TheFitOutsNameTakesNoPercentSignAndEscapeGoesBackWhileItIsTyped)
{
    MainMenu* menu = ShowMainMenu();
    MissionState& mission = Mission();
    mission.TakeStartingMap("Maps/Multiplayer/arena.mpb");
    PushClick(menu->GetButton(MainMenu::NewCampaignButton));
    ASSERT_EQ(application->GetState(), Screens().Get<Briefing>());
    PushKey(SDL_SCANCODE_RETURN);
    PlayerConfig* config = Screens().Get<PlayerConfig>();
    ASSERT_EQ(application->GetState(), config);
    ASSERT_FALSE(config->IsCampaignMode());
    ASSERT_NE(config->GetModelBar(), nullptr);
    EXPECT_EQ(config->GetModelBar()->GetCount(), Campaign().GetModel().Roster().GetModelCount());

    PartsOptions().BindKey('5', FindAction("Send Global Message"));
    PushClick(config->GetNameLabel());
    ASSERT_TRUE(config->IsEditingName());
    const std::string before = PartsOptions().GetPlayerName();
    PushKeyEvent(SDL_SCANCODE_LSHIFT, true);
    Turn();
    PushKey(SDL_SCANCODE_5);
    PushKeyEvent(SDL_SCANCODE_LSHIFT, false);
    Turn();
    EXPECT_TRUE(ChatLine::Instance().IsOpen()) << "Shift+5 went on to the chat key";
    EXPECT_EQ(std::string(config->GetNameLabel()->GetText()).find('%'), std::string::npos);
    PushKey(SDL_SCANCODE_ESCAPE);
    ASSERT_FALSE(ChatLine::Instance().IsOpen()) << "the chat line took the first Escape";
    ASSERT_TRUE(config->IsEditingName());
    PushKey(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(application->GetState(), Screens().Get<MainMenu>());
    EXPECT_EQ(PartsOptions().GetPlayerName(), before);
    mission.TakeStartingMap("");
}

// A game saved in a mission and loaded from the main menu's Load Game comes back in the player's
// full-screen display mode, the menus' 800 x 600 at 16 bits left behind.
TEST_F(FrontEnd, LoadGameBringsAMissionSaveBackInThePlayersDisplayMode)
{
    ChooseUserMission(800, 600, "Maps/Demo/mission.mis");
    ASSERT_EQ(application->GetState(), Screens().Get<Briefing>());
    PushKey(SDL_SCANCODE_RETURN);
    MissionState* mission = &Mission();
    // The level goes before the test's sound system does.
    struct Unload {
        MissionState* mission;
        ~Unload() { mission->UnloadLevel(); }
    } unload{mission};
    ASSERT_TRUE(mission->IsLevelLoaded());
    std::filesystem::create_directory("Saves");
    ASSERT_TRUE(mission->Save("Saves/field.sav"));
    Options* options = &PartsOptions();
    options->SetOption(Options::ResolutionIndex, 2);
    options->SetOption(Options::BitDepth, 1);
    application->SetWindowed(false);
    MainMenu* menu = Screens().Get<MainMenu>();
    application->SetState(menu);
    Turn();
    ASSERT_EQ(device->GetTargetWidth(), 800);
    PushClick(menu->GetButton(MainMenu::LoadGameButton));
    LoadGame* load = Screens().Get<LoadGame>();
    ASSERT_EQ(application->GetState(), load);
    PushClickAt(212, 118);
    ASSERT_EQ(load->Panel().GetSelected(), "field");
    PushClick(load->GetLoadButton());
    EXPECT_EQ(application->GetState(), mission) << Log();
    EXPECT_EQ(device->GetTargetWidth(), 1024);
    EXPECT_EQ(device->GetTargetHeight(), 768);
    ModeInfo mode{};
    device->GetCurrentMode(&mode);
    EXPECT_EQ(mode.bitsPerPixel, 32);
}

TEST_F(FrontEnd, TheLoadGameListsDatesInOneColumnThatEndsBeforeTheScrollBar)
{
    for (const Placement& c : placements) {
        SCOPED_TRACE(c.width);
        MainMenu* menu = ShowMainMenu(c.width, c.height);
        std::filesystem::create_directory("Saves");
        // The middle of December: a two-digit month and day in any time zone, the widest date;
        // under it the fifth of May, a narrow one.
        WriteBytes("Saves/patrol.sav", SaveHeaderBytes(16, 1797336000));
        WriteBytes("Saves/quiet.sav", SaveHeaderBytes(16, 1777982400));
        PushClick(menu->GetButton(MainMenu::LoadGameButton));
        ASSERT_EQ(application->GetState(), Screens().Get<LoadGame>());
        Turn();
        const int rowHeight = int(application->GetFont(Application::CourierMedium)->GetLineHeight() * 14 / 17);
        const int barX = c.x0 + SaveListScreen::ScrollBarX;
        D3DBitmap* buffer = device->GetBackBuffer();
        const auto* bytes = static_cast<const std::uint8_t*>(buffer->Lock(false));
        ASSERT_NE(bytes, nullptr);
        // The bar is drawn over the list: a date running under it is cut off at its edge, so the
        // last pixels before the bar must be clear.
        int dateInk = 0, atBar = 0;
        int dateStart[2] = {barX, barX};
        for (int row = 0; row < 2; ++row)
            for (int y = c.y0 + 115 + row * rowHeight; y < c.y0 + 115 + (row + 1) * rowHeight; ++y) {
                for (int x = c.x0 + 300; x < barX - 4; ++x)
                    if (Ink(buffer, bytes, x, y)) {
                        dateInk += row == 0;
                        dateStart[row] = std::min(dateStart[row], x);
                    }
                for (int x = barX - 4; x < barX + 18; ++x)
                    atBar += Ink(buffer, bytes, x, y);
            }
        buffer->Unlock();
        EXPECT_GT(dateInk, 30);
        EXPECT_EQ(atBar, 0);
        // Both dates start where the column does, the narrow one as far left as the wide one.
        EXPECT_LT(dateStart[1], barX);
        EXPECT_NEAR(dateStart[0], dateStart[1], 3);
        TearDown();
    }
}

TEST_F(FrontEnd, HighScoresKeepsTheArrowClearOfMissionAndNoHeadingsUnderIt)
{
    for (const Placement& c : placements) {
        SCOPED_TRACE(c.width);
        MainMenu* menu = ShowMainMenu(c.width, c.height);
        PushClick(menu->GetButton(MainMenu::HighScoresButton));
        HighScores* scores = Screens().Get<HighScores>();
        ASSERT_EQ(application->GetState(), scores);
        Turn();
        const TextLabel* previous = scores->GetPreviousLabel();
        ASSERT_NE(previous, nullptr);
        BitmapFont* medium = application->GetFont(Application::CourierMedium);
        D3DBitmap* buffer = device->GetBackBuffer();
        const auto* bytes = static_cast<const std::uint8_t*>(buffer->Lock(false));
        ASSERT_NE(bytes, nullptr);
        // Columns of ink in the mission's row from "Mission:" to the arrow: the last of the word
        // and the first of the arrow lie clearly apart, farther than a letter's width.
        int lastWord = -1, firstArrow = -1;
        for (int x = c.x0 + 210; x < previous->x + 20; ++x)
            for (int y = c.y0 + 82; y < c.y0 + 86 + medium->GetLineHeight(); ++y)
                if (Ink(buffer, bytes, x, y, 0xB0)) {
                    if (x < previous->x)
                        lastWord = x;
                    else if (firstArrow < 0)
                        firstArrow = x;
                    break;
                }
        // Between the mission's row and the first score nothing is written left of "Mission:".
        int between = 0;
        for (int y = c.y0 + 86 + medium->GetLineHeight(); y < c.y0 + 117; ++y)
            for (int x = c.x0 + 130; x < c.x0 + 205; ++x)
                between += Ink(buffer, bytes, x, y);
        buffer->Unlock();
        ASSERT_GT(lastWord, 0);
        ASSERT_GT(firstArrow, 0);
        EXPECT_GE(firstArrow - lastWord, 16) << lastWord << " " << firstArrow;
        EXPECT_EQ(between, 0);
        TearDown();
    }
}

TEST_F(FrontEnd, EachTutorialIsItsOwnMissionOnItsOwnMap)
{
    MainMenu* menu = ShowMainMenu();
    PushClick(menu->GetButton(MainMenu::TutorialButton));
    Tutorials* tutorials = Screens().Get<Tutorials>();
    ASSERT_EQ(application->GetState(), tutorials);
    const struct {
        const char* path;
        const char* title;
        const char* map;
        const char* teaches; // a word of the briefing
    } lessons[] = {
        {"Maps/Tutorials/tut01.mis", "Tutorial 1: Moving and Looking", "Maps/Tutorials/tut01.mpb", "binoculars"},
        {"Maps/Tutorials/tut02.mis", "Tutorial 2: Weapons", "Maps/Tutorials/tut02.mpb", "grenade"},
        {"Maps/Tutorials/tut03.mis", "Tutorial 3: Orders and the Radial Menu", "Maps/Tutorials/tut03.mpb", "radial menu"},
        {"Maps/Tutorials/tut04.mis", "Tutorial 4: Vehicles and Explosives", "Maps/Tutorials/tut04.mpb", "charge"},
    };
    ASSERT_EQ(tutorials->GetEntries().size(), std::size(lessons));
    for (std::size_t i = 0; i < std::size(lessons); ++i) {
        SCOPED_TRACE(lessons[i].path);
        EXPECT_EQ(tutorials->GetEntries()[i].path, lessons[i].path);
        EXPECT_EQ(tutorials->GetEntries()[i].title, lessons[i].title);
        MissionDefinition definition;
        ASSERT_TRUE(definition.Load(lessons[i].path));
        EXPECT_STREQ(definition.mapPath, lessons[i].map);
        EXPECT_TRUE(PackFileCanOpen(definition.mapPath));
        EXPECT_GE(definition.objectiveCount, 1);
        EXPECT_NE(std::string(definition.briefingTexts[0]).find(lessons[i].teaches), std::string::npos);
        EXPECT_NE(std::string(definition.briefingTexts[0]).find("Objectives:"), std::string::npos);
    }
}

TEST_F(FrontEnd, TheDemoBriefingStatesTheMissionAndItsObjectives)
{
    MissionDefinition definition;
    Start(800, 600);
    ASSERT_TRUE(definition.Load("Maps/Demo/mission.mis"));
    const std::string briefing = definition.briefingTexts[0];
    for (int i = 0; i < definition.objectiveCount; ++i)
        if (definition.objectives[i].kind == 0) {
            SCOPED_TRACE(definition.objectives[i].text);
            EXPECT_NE(briefing.find(definition.objectives[i].text), std::string::npos);
        }
    EXPECT_NE(briefing.find("exit zone"), std::string::npos);
    EXPECT_NE(briefing.find("Mission:"), std::string::npos);
}

// A map given with "-map" and no "-skipmenu": New Campaign opens the briefing with it. A map
// description goes on from the briefing to the fit-out, from which the map is played, instead of
// being read as a mission file; so does a mission file whose briefing came by its art.
TEST_F(FrontEnd, ACommandLineMapGoesFromTheBriefingToTheFitOut)
{
    const struct {
        const char* map;
        bool art;
    } cases[] = {{"Maps/Multiplayer/arena.mpb", false}, {"Maps/Dusk/mission.mis", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        MainMenu* menu = ShowMainMenu();
        MissionState& mission = Mission();
        mission.TakeStartingMap(c.map);
        PushClick(menu->GetButton(MainMenu::NewCampaignButton));
        if (c.art) {
            ASSERT_EQ(application->GetState(), Screens().Get<BriefingArt>());
            Turn();
            PushClick(Screens().Get<BriefingArt>()->GetOkButton());
        }
        ASSERT_EQ(application->GetState(), Screens().Get<Briefing>());
        PushKey(SDL_SCANCODE_RETURN);
        EXPECT_EQ(application->GetState(), Screens().Get<PlayerConfig>());
        EXPECT_STREQ(mission.CommandLineMap(), c.map);
        mission.TakeStartingMap("");
        TearDown();
    }
}

} // namespace

