/*
 * Feeds window messages straight into WndProc and checks what reaches the current screen and the
 * ProgramState. Each test runs with a recording screen set as the Application's state, and with
 * ProgramState marked running, active and windowed. The tests cover key auto-repeat filtering,
 * mouse buttons with and without an InputSystem, key state as it stood at each event, unsigned
 * coordinates, wheel notches, activation and pausing, quitting on focus loss, and an engine error
 * ending the main loop. TearDown clears the state and the singletons so each test starts from a
 * fresh Application and MissionState.
 */
#include "app/framework/Application.h"
#include "app/framework/Singletons.h"
#include "app/program/Program.h"
#include "engine/core/q3DError.h"
#include "media/InputSystem.h"
#include "mission/MissionState.h"
#include "platform/os/Messages.h"
#include "platform/os/VirtualKeys.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::os;

namespace {

// A screen that writes down every event it gets.
class RecordingScreen : public GameState {
public:
    void Update() override {}
    void Draw() override {}
    void KeyDown(int code) override { events.push_back("down " + std::to_string(code)); }
    void KeyUp(int code) override { events.push_back("up " + std::to_string(code)); }
    void MouseDown(int button, int x, int y, bool) override { Mouse("press", button, x, y); }
    void MouseUp(int button, int x, int y, float) override { Mouse("release", button, x, y); }
    void MouseMove(int x, int y) override { Mouse("move", 0, x, y); }
    void MouseDoubleClick(int button, int x, int y) override { Mouse("double", button, x, y); }
    void MouseWheel(bool down, int x, int y) override { Mouse(down ? "wheel down" : "wheel up", 0, x, y); }

    std::vector<std::string> events;

private:
    // Every mouse event becomes "what button x,y". Move and wheel have no button and pass 0, which
    // is why their expected strings read "move 0 ..." and "wheel up 0 ...".
    void Mouse(const char* what, int button, int x, int y)
    {
        events.push_back(std::string(what) + " " + std::to_string(button) + " " + std::to_string(x) + "," +
                         std::to_string(y));
    }
};

class WindowProcedureTest : public testing::Test {
protected:
    // The fields are set here because WndProc reads them. Activation only changes inactive while
    // running is 1, and a wheel accumulator left non-zero would carry part of a notch into the
    // next test.
    void SetUp() override
    {
        ProgramState& program = Program();
        program.running = 1;
        program.inactive = false;
        program.windowed = true;
        program.wheelAccumulator = 0;
        Application::Instance()->SetState(&screen);
    }

    void TearDown() override
    {
        // The state is cleared before the singletons are destroyed, so the Application no longer
        // points at this fixture's screen when it goes.
        Application::Instance()->SetState(nullptr);
        DestroySingletons();
        ProgramState& program = Program();
        program.running = 0;
        program.inactive = false;
        program.windowed = false;
        program.wheelAccumulator = 0;
    }

    long Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam = 0)
    {
        // A null window handle is passed. The key tests check that a handled key message returns
        // 0.
        return WndProc(nullptr, message, wParam, lParam);
    }

    // Puts the wheel delta in the high half of wParam, where a wheel message carries it. The low
    // half holds the held-button flags, left at 0.
    static std::uintptr_t Wheel(int delta) { return std::uintptr_t(MakeLParam(0, delta)); }

    RecordingScreen screen;
};

using Events = std::vector<std::string>;

} // namespace

TEST_F(WindowProcedureTest, KeysWithoutAutoRepeat)
{
    // A repeat count of 1 with KEY_PREVIOUSLY_DOWN marks an auto-repeat. The expected list drops
    // the second 'W' and keeps both Backspace downs (8, 8). The Alt-held repeats of VK_MENU (18)
    // and Backspace are dropped.
    const std::intptr_t repeat = 1 | KEY_PREVIOUSLY_DOWN;
    EXPECT_EQ(Send(WM_KEYDOWN, 'W', 1), 0);
    EXPECT_EQ(Send(WM_KEYDOWN, 'W', repeat), 0);
    Send(WM_KEYUP, 'W', 1 | KEY_PREVIOUSLY_DOWN | KEY_RELEASED);
    // Backspace keeps repeating while held.
    Send(WM_KEYDOWN, VK_BACK, 1);
    Send(WM_KEYDOWN, VK_BACK, repeat);
    // System keys never repeat, Backspace included.
    Send(WM_SYSKEYDOWN, VK_MENU, 1 | KEY_ALT_DOWN);
    Send(WM_SYSKEYDOWN, VK_MENU, repeat | KEY_ALT_DOWN);
    Send(WM_SYSKEYDOWN, VK_BACK, repeat | KEY_ALT_DOWN);
    Send(WM_SYSKEYUP, VK_MENU, 1 | KEY_PREVIOUSLY_DOWN | KEY_RELEASED);
    EXPECT_EQ(screen.events, (Events{"down 87", "up 87", "down 8", "down 8", "down 18", "up 18"}));
}

TEST_F(WindowProcedureTest, MouseButtonsComeFromMessagesWithOrWithoutAnInputSystem)
{
    // The same message sequence runs once without and once with an InputSystem, and must give
    // identical events both times.
    for (const bool withInput : {false, true}) {
        SCOPED_TRACE(withInput ? "with an input system" : "without an input system");
        InputSystem input;
        Application::Instance()->SetInputSystem(withInput ? &input : nullptr, -1, 0);
        screen.events.clear();
        Send(WM_MOUSEMOVE, 0, MakeLParam(640, 480));
        Send(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(1, 2));
        Send(WM_LBUTTONUP, 0, MakeLParam(1, 2));
        Send(WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(3, 4));
        Send(WM_RBUTTONUP, 0, MakeLParam(3, 4));
        Send(WM_MBUTTONDOWN, MK_MBUTTON, MakeLParam(5, 6));
        Send(WM_MBUTTONUP, 0, MakeLParam(5, 6));
        // The second press of a double click is a press as well; the middle one has no double.
        Send(WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(7, 8));
        Send(WM_RBUTTONDBLCLK, MK_RBUTTON, MakeLParam(9, 10));
        Send(WM_MBUTTONDBLCLK, MK_MBUTTON, MakeLParam(11, 12));
        Send(WM_KEYDOWN, 'A', 1);
        // A positive delta of 240 reads as one "wheel up", not two, as the expected list's single
        // last entry shows.
        Send(WM_MOUSEWHEEL, Wheel(240), MakeLParam(13, 14));
        Application::Instance()->SetInputSystem(nullptr, -1, 0);
        EXPECT_EQ(screen.events,
                  (Events{"move 0 640,480", "press 0 1,2", "release 0 1,2", "press 1 3,4", "release 1 3,4",
                          "press 2 5,6", "release 2 5,6", "press 0 7,8", "double 0 7,8", "press 1 9,10",
                          "double 1 9,10", "press 2 11,12", "down 65", "wheel up 0 13,14"}));
    }
}

namespace {

// A screen that writes down, with each key and press, the keys and buttons held as it reads them.
class KeyStateScreen : public GameState {
public:
    void Update() override { frames.push_back(Held()); }
    void Draw() override {}
    void KeyDown(int code) override { events.push_back(std::to_string(code) + Held()); }
    void MouseDown(int button, int, int, bool) override { events.push_back("press " + std::to_string(button) + Held()); }

    // Reads the Application's key state at the moment of the call. Whatever this returns inside an
    // event handler is the state as of that event, not as of the end of the frame.
    std::string Held() const
    {
        Application* application = Application::Instance();
        std::string held;
        if (application->GetKeyState(VK_SHIFT))
            held += " shift";
        if (application->GetKeyState(VK_LSHIFT))
            held += " left-shift";
        if (application->GetKeyState(VK_LBUTTON))
            held += " left";
        if (application->GetKeyState('W'))
            held += " w";
        return held;
    }

    std::vector<std::string> events;
    std::vector<std::string> frames;
};

} // namespace

// A slow frame takes many events at once: each is handled with the keys as they were when it
// happened, and a click shorter than the frame still reads as held in the next one, once.
TEST_F(WindowProcedureTest, KeysAndButtonsAreReadAsTheyWereWhenTheEventHappened)
{
    KeyStateScreen keys;
    Application* application = Application::Instance();
    InputSystem input;
    application->SetInputSystem(&input, -1, 0);
    application->SetState(&keys);
    const std::intptr_t released = 1 | KEY_PREVIOUSLY_DOWN | KEY_RELEASED;
    // One frame's messages: Shift with R, Shift let go, O; a click, then W held.
    Send(WM_KEYDOWN, VK_SHIFT, 1);
    Send(WM_KEYDOWN, 'R', 1);
    Send(WM_KEYUP, 'R', released);
    Send(WM_KEYUP, VK_SHIFT, released);
    Send(WM_KEYDOWN, 'O', 1);
    Send(WM_KEYUP, 'O', released);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(1, 2));
    Send(WM_LBUTTONUP, 0, MakeLParam(1, 2));
    Send(WM_KEYDOWN, 'W', 1);
    // The first frame still reads " left w" though the click was already released: a click shorter
    // than a frame counts as held for one frame. The second frame reads only " w".
    application->Update();
    application->Update();
    Send(WM_KEYUP, 'W', released);
    Send(WM_KEYDOWN, VK_SHIFT, 1);
    // W was let go and Shift pressed between frames, so this frame reads " shift left-shift".
    application->Update();
    // Losing the focus lets go of everything: the releases go to another window.
    Send(WM_ACTIVATE, WA_INACTIVE);
    // No key-up messages were sent, yet the frame after WA_INACTIVE reads "": losing focus
    // releases every held key and button.
    application->Update();
    application->SetInputSystem(nullptr, -1, 0);
    application->SetState(&screen);
    EXPECT_EQ(keys.events, (std::vector<std::string>{"16 shift left-shift", "82 shift left-shift", "79",
                                                     "press 0 left", "87 w", "16 shift left-shift"}));
    EXPECT_EQ(keys.frames, (std::vector<std::string>{" left w", " w", " shift left-shift", ""}));
}

TEST_F(WindowProcedureTest, CoordinatesAreUnsignedHalves)
{
    // 65535 in the low half comes out as 65535 rather than -1, so both coordinate halves are read
    // unsigned.
    Send(WM_MOUSEMOVE, 0, MakeLParam(65535, 2));
    EXPECT_EQ(screen.events, (Events{"move 0 65535,2"}));
}

TEST_F(WindowProcedureTest, WheelCallsOncePerNotchReached)
{
    // The expectations trace as follows. 240 and -120 each give one event. 60 alone gives nothing,
    // and a second 60 reaches a notch and calls up. -119 gives nothing, and -32768 then calls down
    // once. The accumulator ends at 0.
    Send(WM_MOUSEWHEEL, Wheel(240), MakeLParam(10, 20));
    Send(WM_MOUSEWHEEL, Wheel(-120), MakeLParam(10, 20));
    Send(WM_MOUSEWHEEL, Wheel(60), MakeLParam(1, 1));
    EXPECT_EQ(screen.events.size(), 2u);
    Send(WM_MOUSEWHEEL, Wheel(60), MakeLParam(2, 2));
    Send(WM_MOUSEWHEEL, Wheel(-119), MakeLParam(3, 3));
    Send(WM_MOUSEWHEEL, Wheel(-32768), MakeLParam(4, 4));
    EXPECT_EQ(screen.events,
              (Events{"wheel up 0 10,20", "wheel down 0 10,20", "wheel up 0 2,2", "wheel down 0 4,4"}));
    EXPECT_EQ(Program().wheelAccumulator, 0);
}

TEST_F(WindowProcedureTest, ActivationTogglesTheInactiveFlagOnlyWhileRunning)
{
    ProgramState& program = Program();
    // While not running, focus loss leaves inactive untouched.
    program.running = 0;
    Send(WM_ACTIVATE, WA_INACTIVE);
    EXPECT_FALSE(program.inactive);

    program.running = 1;
    Send(WM_ACTIVATE, WA_INACTIVE);
    EXPECT_TRUE(program.inactive);
    Send(WM_ACTIVATE, WA_CLICKACTIVE);
    EXPECT_FALSE(program.inactive);
    // Here windowed is still true from SetUp, so focus loss only pauses and never asks to quit.
    EXPECT_FALSE(Application::Instance()->GetQuitFlag());
}

TEST_F(WindowProcedureTest, LosingFocusInAFullScreenNetworkGameQuitsThroughTheMainLoop)
{
    ProgramState& program = Program();
    // Quitting needs all three: full screen, a loaded level and a network role. Each case of
    // LosingFocusElsewhereOnlyPauses drops exactly one of these.
    program.windowed = false;
    MissionState* mission = MissionState::Instance();
    // The mission the program made and keeps.
    program.mission = mission;
    mission->level.world = new World(); // the unload deletes it
    mission->session.SetRole(NetworkRole::Host);
    // Set beforehand to show that the quit path leaves an existing exit message as it was.
    Application::Instance()->SetExitMessage("kept");

    Send(WM_ACTIVATE, WA_INACTIVE);
    program.mission = nullptr;

    // Still here: the procedure only asks for the quit, the main loop ends the program.
    EXPECT_TRUE(Application::Instance()->GetQuitFlag());
    // The focus loss unloaded the level. Inactive stays false because this path quits instead of
    // pausing.
    EXPECT_FALSE(mission->IsLevelLoaded());
    EXPECT_FALSE(program.inactive);
    EXPECT_STREQ(Application::Instance()->GetExitMessage(), "kept");
}

TEST_F(WindowProcedureTest, LosingFocusElsewhereOnlyPauses)
{
    const struct {
        bool windowed;
        bool levelLoaded;
        bool networkGame;
    } cases[] = {{true, true, true}, {false, false, true}, {false, true, false}};
    for (const auto& row : cases) {
        ProgramState& program = Program();
        program.windowed = row.windowed;
        program.inactive = false;
        MissionState* mission = MissionState::Instance();
        // The World lives on the stack. The mission's pointer to it is cleared at the end of each
        // pass, before the World goes out of scope.
        World world;
        mission->level.world = row.levelLoaded ? &world : nullptr;
        mission->session.SetRole(row.networkGame ? NetworkRole::Host : NetworkRole::SinglePlayer);
        Send(WM_ACTIVATE, WA_INACTIVE);
        EXPECT_TRUE(program.inactive);
        EXPECT_FALSE(Application::Instance()->GetQuitFlag());
        EXPECT_EQ(mission->IsLevelLoaded(), row.levelLoaded);
        mission->level.world = nullptr;
    }
}

namespace {

// A screen whose frame fails as the engine fails, for instance on a model it cannot load.
class FailingScreen : public GameState {
public:
    // q3DError takes a printf-style format. The formatted text is what the test below expects as
    // the exit message.
    void Update() override { throw q3DError("Can't load %s", "GameData/Broken.q3d"); }
    void Draw() override {}
};

} // namespace

TEST_F(WindowProcedureTest, AnEngineErrorDuringPlayEndsTheMainLoopAsAnErrorExit)
{
    FailingScreen failing;
    Application* application = Application::Instance();
    application->SetState(&failing);
    // RunMainLoop returns instead of passing the error on. It leaves the quit flag set, marks an
    // error exit with the error's text, and clears the Application's state.
    RunMainLoop(Program());
    EXPECT_TRUE(application->GetQuitFlag());
    EXPECT_TRUE(application->EndsOnError());
    EXPECT_STREQ(application->GetExitMessage(), "Can't load GameData/Broken.q3d");
    EXPECT_EQ(application->GetState(), nullptr);
}
