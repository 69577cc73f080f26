#pragma once

// The real program run in this process from its main menu, with a player's hands on it: key and
// mouse events go onto SDL's queue as the drivers would put them there, the real window procedure
// delivers them, and every frame lasts 1/30 s of game time, so that a script steps alike on any
// machine. The campaign's play-through drives its script through it.
#include "app/framework/Application.h"
#include "app/framework/Widget.h"
#include "app/program/Program.h"
#include "app/program/ProgramParts.h"
#include "app/program/ScreenTable.h"
#include "campaign/CampaignState.h"
#include "engine/core/RandomMT.h"
#include "menus/campaign/CampaignDebriefing.h"
#include "menus/campaign/CampaignScreen.h"
#include "menus/campaign/PlanningScreen.h"
#include "menus/common/ShowImageState.h"
#include "menus/flow/Briefing.h"
#include "menus/flow/EscMenu.h"
#include "menus/front/MainMenu.h"
#include "mission/MissionState.h"
#include "platform/os/Messages.h"
#include "platform/os/Window.h"
#include "tests/app/ProgramRun.h"
#include "tests/mission/InjectedFrameClock.h"
#include "tests/mission/ScriptedInput.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

// A second of game time in the program's fixed frames.
inline constexpr int Seconds = 30;

class CampaignProgram {
public:
    static constexpr float kFrameSeconds = 1.0f / Seconds;

    CampaignProgram() : previous(std::filesystem::current_path()) { std::filesystem::current_path(folder.path); }
    ~CampaignProgram()
    {
        ShutDown();
        std::filesystem::current_path(previous);
    }

    bool Start(const char* commandLine)
    {
        if (StartProgram(commandLine) != ProgramStarted)
            return false;
        seedMT(1);
        std::srand(1);
        started = true;
        application = Application::Instance();
        mission = MissionState::Instance();
        injectedclock::Inject(mission, [] { return kFrameSeconds; });
        window = Program().window;
        Turn();
        return true;
    }

    // The running program's table of screens and its campaign.
    ScreenTable& Screens() const { return Program().parts->screens; }
    CampaignState& Campaign() const { return Program().parts->campaign.Get(); }

    int ShutDown()
    {
        if (!started)
            return 0;
        scriptedinput::ReleaseAllKeys();
        injectedclock::Release(mission);
        started = false;
        return ShutDownProgram(0);
    }

    // One turn of the main loop per frame.
    void Turn(int frames = 1)
    {
        for (int i = 0; i < frames && !application->GetQuitFlag(); ++i) {
            platform::os::Message message;
            while (platform::os::TakeMessage(message))
                platform::os::DispatchMessage(message);
            application->Update();
            application->Draw();
            ++frame;
        }
    }

    // Frames until the condition holds; false when the frames ran out first.
    bool RunUntil(const std::function<bool()>& condition, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            if (condition())
                return true;
            Turn();
        }
        return condition();
    }

    // Frames until the condition holds or the seconds of real time run out: for waits on real
    // sockets, whose answers take wall-clock time however fast the frames go on a busy machine.
    bool RunUntilWithin(const std::function<bool()>& condition, double seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return condition();
            Turn();
        }
        return true;
    }

    void Key(SDL_Scancode scancode)
    {
        scriptedinput::PushKey(window->GetSdlWindow(), scancode, true);
        Turn();
        scriptedinput::PushKey(window->GetSdlWindow(), scancode, false);
        Turn();
    }

    void MoveTo(int x, int y)
    {
        int ox = 0, oy = 0;
        SDL_GetMouseState(&ox, &oy);
        scriptedinput::PushMotion(window->GetSdlWindow(), x, y, x - ox, y - oy);
        Turn();
    }

    // A press and a release of the button (SDL_BUTTON_LEFT or SDL_BUTTON_RIGHT) at the point.
    void Click(int x, int y, Uint8 button = SDL_BUTTON_LEFT)
    {
        MoveTo(x, y);
        scriptedinput::PushButton(window->GetSdlWindow(), button, true, x, y);
        Turn();
        scriptedinput::PushButton(window->GetSdlWindow(), button, false, x, y);
        Turn();
    }

    // A press at one point, the mouse carried to another and let go there.
    void Drag(int fromX, int fromY, int toX, int toY)
    {
        MoveTo(fromX, fromY);
        scriptedinput::PushButton(window->GetSdlWindow(), SDL_BUTTON_LEFT, true, fromX, fromY);
        Turn();
        MoveTo((fromX + toX) / 2, (fromY + toY) / 2);
        MoveTo(toX, toY);
        scriptedinput::PushButton(window->GetSdlWindow(), SDL_BUTTON_LEFT, false, toX, toY);
        Turn();
    }

    bool ClickWidget(const Widget* widget)
    {
        if (!widget || !widget->visible || !widget->enabled)
            return false;
        Click(widget->x + widget->width / 2, widget->y + widget->height / 2);
        return true;
    }

    GameState* State() const { return application->GetState(); }

    // Through the opening movie to the main menu; false when it does not come.
    bool ReachMainMenu()
    {
        MainMenu* menu = Screens().Get<MainMenu>();
        return RunUntil(
            [&] {
                if (State() == menu)
                    return true;
                Key(SDL_SCANCODE_ESCAPE);
                return State() == menu;
            },
            300);
    }

    // From the main menu's New Campaign through the opening picture and the campaign's briefing
    // to its planning map; false at the first screen that is not the next one.
    bool BeginCampaign()
    {
        if (!ReachMainMenu() || !ClickWidget(Screens().Get<MainMenu>()->GetButton(MainMenu::NewCampaignButton)) ||
            State() != Screens().Get<ShowImageState>())
            return false;
        Key(SDL_SCANCODE_RETURN);
        if (State() != Screens().Get<Briefing>())
            return false;
        Key(SDL_SCANCODE_RETURN);
        return State() == Screens().Get<PlanningScreen>();
    }

    // Escape on a decided campaign mission's end screen: a won one goes straight back to the
    // campaign; any other opens the in-game menu, whose Exit does. False when neither comes.
    bool LeaveDecidedMission()
    {
        const bool won = mission->GetMissionResult() == MissionResult::Won;
        Turn(3);
        Key(SDL_SCANCODE_ESCAPE);
        if (!RunUntil([&] { return State() != mission; }, 10 * Seconds))
            return false;
        if (!won && (State() != Screens().Get<EscMenu>() || !ClickWidget(Screens().Get<EscMenu>()->GetButton(EscMenu::Exit))))
            return false;
        return InTheCampaign();
    }

    // On one of the screens a campaign goes on from after a mission.
    bool InTheCampaign() const
    {
        return State() == Screens().Get<CampaignScreen>() || State() == Screens().Get<PlanningScreen>() ||
               State() == Screens().Get<CampaignDebriefing>();
    }

    programrun::RunFolder folder{true};
    std::filesystem::path previous;
    Application* application = nullptr;
    MissionState* mission = nullptr;
    platform::os::Window* window = nullptr;
    int frame = 0;
    bool started = false;
};
