#pragma once

// The front end in this process on the demo data: the real window procedure takes mouse and key
// events pushed onto SDL's queue, turn by turn as the main loop does, on a headless device.

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "app/framework/Widget.h"
#include "app/program/Program.h"
#include "app/program/ScreenTable.h"
#include "engine/core/RandomMT.h"
#include "media/SoundSystem.h"
#include "menus/front/MainMenu.h"
#include "menus/front/UserMissions.h"
#include "mission/input/ChatLine.h"
#include "platform/os/Window.h"
#include "tests/menus/ScreenFixture.h"

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <string>

// The demo front end's olive ground and the paper of its pages.
inline constexpr std::uint32_t Olive = 0x2B3A22;
inline constexpr std::uint32_t Paper = 0xE6DEC2;

// The menus' size and a larger window, with the corner where the menus stand in it.
struct Placement {
    int width, height, x0, y0;
};
inline constexpr Placement placements[] = {{800, 600, 0, 0}, {1024, 768, 112, 84}};

class FrontEndTest : public ScreenTest {
public:
    void SetUp() override {}

    void TearDown() override
    {
        if (!started)
            return;
        Application::Instance()->SetState(nullptr);
        // The chat line lives as long as the process; its backdrop is the device's and goes
        // with it, and a line left open would be typed into by the next test.
        ChatLine::ReleaseTexture();
        ChatLine::Instance().Clear();
        Program().running = 0;
        Program().windowed = false;
        ownSound.reset();
        AppTest::TearDown();
        started = false;
    }

    void Start(int width, int height)
    {
        AppTest::SetUp();
        started = true;
        OpenDevice(width, height);
        LinkDemoData();
        window->SetProcedure(WndProc);
        Program().running = 1;
        Program().windowed = true;
        ownSound = std::make_unique<SoundSystem>();
        ownSound->Create(false, 14, 2, 22050, "GameData/Audio");
        application = Application::Instance();
        application->SetSoundSystem(ownSound.get());
        application->SetWindowed(true);
        application->SetFrameClock([] { return 1.0f / 30.0f; });
        Options::Instance()->LoadConfig();
        application->Enter();
        seedMT(1);
        std::srand(1);
    }

    // From the main menu through User Missions, the mission at path chosen and Enter pressed.
    void ChooseUserMission(int width, int height, const std::string& path)
    {
        Start(width, height);
        MainMenu* menu = Screens().Get<MainMenu>();
        application->SetState(menu);
        Turn();
        PushClick(menu->GetButton(MainMenu::SingleMissionButton));
        UserMissions* missions = Screens().Get<UserMissions>();
        ASSERT_EQ(application->GetState(), missions);
        const auto& entries = missions->GetEntries();
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].path == path)
                missions->Select(int(i));
        ASSERT_EQ(missions->GetSelectedIndex() >= 0 ? entries[missions->GetSelectedIndex()].path : "", path);
        PushKey(SDL_SCANCODE_RETURN);
    }

    // Every waiting message through the window procedure.
    void Dispatch()
    {
        platform::os::Message message;
        while (platform::os::TakeMessage(message))
            platform::os::DispatchMessage(message);
    }

    // The waiting messages, then a frame.
    void Turn()
    {
        Dispatch();
        application->Update();
        application->Draw();
    }

    void PushMove(int x, int y)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = SDL_GetWindowID(window->GetSdlWindow());
        event.motion.x = x;
        event.motion.y = y;
        SDL_PushEvent(&event);
    }

    // Without a turn the events are only dispatched: the screen they lead to has not run a frame.
    void PushClickAt(int x, int y, int clicks = 1, bool turn = true, Uint8 button = SDL_BUTTON_LEFT)
    {
        PushMove(x, y);
        for (bool down : {true, false}) {
            SDL_Event event{};
            event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            event.button.windowID = SDL_GetWindowID(window->GetSdlWindow());
            event.button.button = button;
            event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = Uint8(clicks);
            event.button.x = x;
            event.button.y = y;
            SDL_PushEvent(&event);
        }
        turn ? Turn() : Dispatch();
    }

    void PushClick(const Widget* widget)
    {
        ASSERT_NE(widget, nullptr);
        PushClickAt(widget->x + 3, widget->y + 3);
    }

    // One key going down or up (a modifier held over other keys).
    void PushKeyEvent(SDL_Scancode scancode, bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = SDL_GetWindowID(window->GetSdlWindow());
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        SDL_PushEvent(&event);
    }

    void PushKey(SDL_Scancode scancode, bool turn = true)
    {
        for (bool down : {true, false})
            PushKeyEvent(scancode, down);
        turn ? Turn() : Dispatch();
    }

    std::unique_ptr<SoundSystem> ownSound;
    bool started = false;
};
