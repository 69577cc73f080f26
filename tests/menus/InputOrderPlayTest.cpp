// A frame of the real program that takes a click, the side buttons, the wheel and keys at once.
#include "app/program/ScreenTable.h"
#include "tests/menus/CampaignProgram.h"

#include "app/framework/KeyStates.h"
#include "menus/front/MainMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class InputOrderPlayTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(program.Start("-win -w 800 -h 600 -nosound")) << programrun::ReadFile("q3D.log"); }
    void TearDown() override { EXPECT_EQ(program.ShutDown(), 0); }

    bool Quit() const { return program.application->GetQuitFlag(); }

    CampaignProgram program;
};

// A screen that writes down the events it gets, in their order.
class RecordingScreen : public GameState {
public:
    void Update() override {}
    void Draw() override {}
    void KeyDown(int code) override { events.push_back("key " + std::to_string(code)); }
    void MouseDown(int button, int, int, bool) override
    {
        const bool held = Application::Instance()->GetKeyState(KeyStates::MouseCode(button)) != 0;
        events.push_back("press " + std::to_string(button) + (held ? " held" : ""));
    }
    void MouseUp(int button, int, int, float) override { events.push_back("release " + std::to_string(button)); }
    void MouseWheel(bool down, int, int) override { events.push_back(down ? "wheel down" : "wheel up"); }

    std::vector<std::string> events;
};

// One slow frame takes a left click, both side buttons, a wheel notch and a key, and hands them
// on in the order they happened; the side buttons are the fourth and fifth mouse buttons, which
// the key bindings call "Mouse Button 4" and "Mouse Button 5".
TEST_F(InputOrderPlayTest, ASlowFrameHandsOnClicksSideButtonsTheWheelAndKeysInOrder)
{
    ASSERT_TRUE(program.ReachMainMenu());
    RecordingScreen screen;
    program.application->SetState(&screen);
    SDL_Window* window = program.window->GetSdlWindow();
    scriptedinput::PushMotion(window, 100, 100, 0, 0);
    scriptedinput::PushButton(window, SDL_BUTTON_LEFT, true, 100, 100);
    scriptedinput::PushButton(window, SDL_BUTTON_LEFT, false, 100, 100);
    scriptedinput::PushKey(window, SDL_SCANCODE_1, true);
    scriptedinput::PushKey(window, SDL_SCANCODE_1, false);
    for (Uint8 button : {Uint8(SDL_BUTTON_X1), Uint8(SDL_BUTTON_X2)}) {
        scriptedinput::PushButton(window, button, true, 100, 100);
        scriptedinput::PushButton(window, button, false, 100, 100);
    }
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = SDL_GetWindowID(window);
    wheel.wheel.y = -1;
    wheel.wheel.preciseY = -1.0f;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    wheel.wheel.mouseX = wheel.wheel.mouseY = 100;
    SDL_PushEvent(&wheel);
    scriptedinput::PushKey(window, SDL_SCANCODE_A, true);
    scriptedinput::PushKey(window, SDL_SCANCODE_A, false);
    program.Turn();
    program.application->SetState(program.Screens().Get<MainMenu>());
    EXPECT_EQ(screen.events, (std::vector<std::string>{"press 0 held", "release 0", "key 49", "press 3 held", "release 3",
                                                       "press 4 held", "release 4", "wheel down", "key 65"}));
    EXPECT_FALSE(Quit());
}

} // namespace
