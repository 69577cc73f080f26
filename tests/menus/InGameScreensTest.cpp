// The screens over the running demo mission in the real program: the escape menu over a failed
// mission has no Save button, and a mission that fails while the menu is open refuses to save with
// the notice; a player riding a vehicle neither loads nor saves; the game runs on under the menu;
// a save made on the save screen joins its list when the screen is opened again; the objectives screen reads on a pale sky, lies over a darkened game under the
// menu, and the open overhead map no longer covers its text.
#include "app/program/ScreenTable.h"
#include "tests/mission/DemoProgramFixture.h"
#include "tests/support/FramePixels.h"

#include "app/framework/Application.h"
#include "app/framework/Widget.h"
#include "characters/player/Player.h"
#include "engine/font/BitmapFont.h"
#include "menus/flow/EscMenu.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "menus/saves/Save.h"
#include "mission/services/MissionVehicles.h"
#include "mission/MissionState.h"
#include "mission/drawing/Hud.h"
#include "mission/drawing/OverheadMap.h"
#include "mission/rules/Squad.h"
#include "renderer/Device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

class InGameScreensTest : public DemoProgramFixture {
protected:
    InGameScreensTest() { commandLine = "-win -w 800 -h 600 -nosound -skipmenu -straightin -map Maps/Demo/Demo.mis"; }

    void Tap(SDL_Scancode scancode)
    {
        play.PushKey(scancode, true);
        play.Turn();
        play.PushKey(scancode, false);
        play.Turn();
    }

    void DefeatSquad() const
    {
        Squad* squad = play.mission->roster.localSquad;
        ASSERT_NE(squad, nullptr);
        for (int i = 0; i < squad->GetMemberCount(); ++i)
            squad->GetMember(i)->health = 0;
    }

    std::string LastNotice() const
    {
        const auto& notices = application->GetNotices();
        return notices.empty() ? std::string() : notices.back().text;
    }

    // The y of the current objective's line on the objectives screen.
    int CurrentObjectiveY(BitmapFont* courier) const
    {
        MissionState* mission = play.mission;
        const std::string overall = Hud::WrapText(courier, mission->level.definition.overallObjective, 440);
        const int lines = int(std::count(overall.begin(), overall.end(), '\n')) + 1;
        return courier->GetLineHeight() * lines + 90;
    }

    // The mean of the three channels over a block of the frame.
    static double Brightness(const std::vector<std::uint32_t>& frame, int width, int x0, int y0, int w, int h)
    {
        double sum = 0.0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                const std::uint32_t p = frame[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                sum += double((p >> 16) & 0xFF) + double((p >> 8) & 0xFF) + double(p & 0xFF);
            }
        return sum / (3.0 * w * h);
    }
};

TEST_F(InGameScreensTest, AFailedMissionsMenuHasNoSaveButtonAndTheRestStaysCentred)
{
    DefeatSquad();
    play.Turn();
    ASSERT_EQ(play.mission->UpdateObjectives(), MissionResult::Lost);
    Tap(SDL_SCANCODE_ESCAPE);
    EscMenu* menu = Screens().Get<EscMenu>();
    ASSERT_EQ(application->GetState(), menu);
    const struct {
        int button;
        bool shown;
    } row[] = {{EscMenu::Resume, true},         {EscMenu::TryAgain, true}, {EscMenu::LoadButton, true},
               {EscMenu::SaveButton, false},    {EscMenu::OptionsButton, true}, {EscMenu::Exit, true},
               {EscMenu::Equip, false}};
    for (const auto& button : row)
        EXPECT_EQ(menu->GetButton(button.button) != nullptr, button.shown) << button.button;
    const Widget* first = menu->GetButton(EscMenu::Resume);
    const Widget* last = menu->GetButton(EscMenu::Exit);
    ASSERT_TRUE(first && last);
    EXPECT_NEAR((first->x + last->x + last->width) / 2, 400, 1);
    // Load is followed straight by Options: no gap where Save would stand.
    const Widget* load = menu->GetButton(EscMenu::LoadButton);
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(menu->GetButton(EscMenu::OptionsButton)->x, load->x + load->width + 5);
    menu->Press(EscMenu::SaveButton);
    EXPECT_EQ(application->GetState(), menu);
}

TEST_F(InGameScreensTest, AMissionFailedWhileTheMenuIsOpenRefusesToSaveWithTheNotice)
{
    Tap(SDL_SCANCODE_ESCAPE);
    EscMenu* menu = Screens().Get<EscMenu>();
    ASSERT_EQ(application->GetState(), menu);
    ASSERT_NE(menu->GetButton(EscMenu::SaveButton), nullptr);
    DefeatSquad();
    menu->Press(EscMenu::SaveButton);
    EXPECT_EQ(LastNotice(), "Saving disabled when mission failed");
    EXPECT_EQ(application->GetState(), menu);
    // Opened again, the menu leaves Save out.
    Tap(SDL_SCANCODE_ESCAPE);
    Tap(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(application->GetState(), menu);
    EXPECT_EQ(menu->GetButton(EscMenu::SaveButton), nullptr);
}

TEST_F(InGameScreensTest, TheObjectivesReadOnAPaleSkyAndTheOpenMapStaysInItsFrame)
{
    MissionState* mission = play.mission;
    Device* device = application->GetDevice();
    BitmapFont* courier = application->GetFont(Application::Courier);
    ASSERT_TRUE(device && courier && mission->hud.overheadMap);
    const int width = device->GetTargetWidth();

    // Over a pale sky the yellow line has dark edges to stand out by.
    device->SetClearColor(0xFFE0E8F0u);
    device->BeginFrame(true, false);
    mission->DrawObjectivesScreen();
    device->EndFrame(true, true);
    std::vector<std::uint32_t> frame = ReadFrame(device);
    const int line = CurrentObjectiveY(courier);
    int yellow = 0, dark = 0;
    for (int y = line; y < line + courier->GetLineHeight() + 1; ++y)
        for (int x = 20; x < 400; ++x) {
            const std::uint32_t p = frame[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            yellow += Near(p, 0xB3B300u, 40);
            dark += ((p >> 16) & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40;
        }
    EXPECT_GT(yellow, 20);
    EXPECT_GT(dark, yellow / 2);

    // The map opened with M before the pause: it is drawn in the objectives' frame only, not in
    // the top left corner over "OVERALL OBJECTIVE" (the demo map's lake is at image pixel 48, 80).
    mission->hud.overheadMap->shown = 1;
    mission->hud.screenFade = 0.0f;
    mission->match.SetPaused(true);
    play.Turn();
    frame = ReadFrame(device);
    const int lakeX = 5 + 48, lakeY = 5 + 80;
    int lake = 0;
    for (int y = lakeY - 2; y <= lakeY + 2; ++y)
        for (int x = lakeX - 2; x <= lakeX + 2; ++x)
            lake += Near(frame[std::size_t(y) * std::size_t(width) + std::size_t(x)], 0x3070A0u, 30);
    EXPECT_EQ(lake, 0);
    EXPECT_EQ(mission->hud.overheadMap->shown, 1) << "the map stays open for after the pause";
    mission->match.SetPaused(false);
    play.Turn();
}

TEST_F(InGameScreensTest, TheEscapeMenuDarkensTheGameUnderIt)
{
    MissionState* mission = play.mission;
    Device* device = application->GetDevice();
    ASSERT_NE(device, nullptr);
    const int width = device->GetTargetWidth(), height = device->GetTargetHeight();
    mission->hud.screenFade = 0.0f;
    mission->match.SetPaused(true);
    play.Turn();
    // A block of the world right of the objectives' text and below the menu's row.
    const double paused = Brightness(ReadFrame(device), width, width - 120, height / 2, 100, 100);
    mission->match.SetPaused(false);
    Tap(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(application->GetState(), Screens().Get<EscMenu>());
    play.Turn();
    const double shaded = Brightness(ReadFrame(device), width, width - 120, height / 2, 100, 100);
    EXPECT_GT(paused, 40.0);
    EXPECT_LT(shaded, paused * 0.5);
}

// Only the escape menu darkens the game under it; the save screen drawn over the game shows it as
// it is. In a network game the menu leaves the running game undarkened, and darkens it once the
// mission has ended.
TEST_F(InGameScreensTest, OnlyTheEscapeMenuDarkensTheGameAndANetworkGameOnlyOnceItEnded)
{
    MissionState* mission = play.mission;
    Device* device = application->GetDevice();
    ASSERT_NE(device, nullptr);
    const int width = device->GetTargetWidth(), height = device->GetTargetHeight();
    mission->hud.screenFade = 0.0f;
    Tap(SDL_SCANCODE_ESCAPE);
    EscMenu* menu = Screens().Get<EscMenu>();
    ASSERT_EQ(application->GetState(), menu);
    // One frame of the current screen, drawn without running the game, and the brightness of a
    // block of the world right of the objectives' text, below the menu's row and beside the save
    // screen's centred panel.
    const auto drawn = [&] {
        device->BeginFrame(true, true);
        application->GetState()->Draw();
        device->EndFrame(true, true);
        return Brightness(ReadFrame(device), width, width - 70, height / 2, 60, 100);
    };
    const double open = drawn();
    menu->Press(EscMenu::SaveButton);
    ASSERT_EQ(application->GetState(), Screens().Get<Save>());
    const double saving = drawn();
    Tap(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(application->GetState(), menu);
    EXPECT_GT(saving, 40.0);
    EXPECT_LT(open, saving * 0.5) << "the escape menu darkens";

    const struct {
        NetworkRole role;
        int result;
        bool darkened;
    } cases[] = {
        {NetworkRole::SinglePlayer, MissionResult::Running, true},
        {NetworkRole::SinglePlayer, MissionResult::Lost, true},
        {NetworkRole::Host, MissionResult::Running, false},
        {NetworkRole::Host, MissionResult::Lost, true},
        {NetworkRole::Host, MissionResult::Won, true},
    };
    const NetworkRole role = mission->session.Role();
    for (const auto& c : cases) {
        mission->session.SetRole(c.role);
        mission->SetMissionResult(c.result);
        const double brightness = drawn();
        if (c.darkened)
            EXPECT_LT(brightness, saving * 0.5) << int(c.role) << " " << c.result;
        else
            EXPECT_GT(brightness, saving * 0.8) << int(c.role) << " " << c.result;
    }
    mission->session.SetRole(role);
    mission->SetMissionResult(MissionResult::Running);
}

TEST_F(InGameScreensTest, ARiderHasNoLoadOrSaveAndTheGameRunsOnUnderTheMenu)
{
    MissionState* mission = play.mission;
    Tap(SDL_SCANCODE_ESCAPE);
    EscMenu* menu = Screens().Get<EscMenu>();
    ASSERT_EQ(application->GetState(), menu);
    EXPECT_NE(menu->GetButton(EscMenu::LoadButton), nullptr);
    EXPECT_NE(menu->GetButton(EscMenu::SaveButton), nullptr);
    // The menu stops nothing of the game but its sounds.
    EXPECT_FALSE(mission->match.IsPaused());
    const float clock = mission->match.GameClock();
    play.Turn(5);
    EXPECT_GT(mission->match.GameClock(), clock);
    Tap(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(application->GetState(), mission);

    PassengerVehicleItem* car = NamedVehicle("Demo Car");
    ASSERT_NE(car, nullptr);
    Player* leader = play.Leader();
    ASSERT_TRUE(mission->level.vehicles->Enter(*car, *leader));
    play.Turn(5);
    ASSERT_TRUE(leader->IsRiding());
    Tap(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(application->GetState(), menu);
    EXPECT_EQ(menu->GetButton(EscMenu::LoadButton), nullptr);
    EXPECT_EQ(menu->GetButton(EscMenu::SaveButton), nullptr);
    EXPECT_NE(menu->GetButton(EscMenu::OptionsButton), nullptr);
}

TEST_F(InGameScreensTest, ASaveJoinsTheListWhenTheSaveScreenIsOpenedAgain)
{
    Tap(SDL_SCANCODE_ESCAPE);
    EscMenu* menu = Screens().Get<EscMenu>();
    ASSERT_EQ(application->GetState(), menu);
    menu->Press(EscMenu::SaveButton);
    Save* save = Screens().Get<Save>();
    ASSERT_EQ(application->GetState(), save);
    const int listed = save->Panel().list.Count();
    for (SDL_Scancode key : {SDL_SCANCODE_K, SDL_SCANCODE_E, SDL_SCANCODE_E, SDL_SCANCODE_P, SDL_SCANCODE_RETURN})
        Tap(key);
    ASSERT_TRUE(std::filesystem::exists("Saves/keep.sav"));
    EXPECT_EQ(LastNotice(), "Game saved to keep");
    EXPECT_EQ(application->GetState(), save) << "the screen stays open";
    EXPECT_EQ(save->Panel().list.Count(), listed) << "the list stays as it was read";
    Tap(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(application->GetState(), menu);
    menu->Press(EscMenu::SaveButton);
    ASSERT_EQ(application->GetState(), save);
    EXPECT_EQ(save->Panel().list.Count(), listed + 1);
}

} // namespace
