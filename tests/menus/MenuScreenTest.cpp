#include "tests/menus/ScreenFixture.h"

#include "app/framework/ImageButton.h"
#include "app/framework/Options.h"
#include "app/framework/OptionsTables.h"
#include "app/program/ScreenTable.h"
#include "engine/core/q3DError.h"
#include "menus/common/MenuScreen.h"
#include "mission/input/ChatLine.h"
#include "tools/demodata/writers/TgaWriter.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t BackdropOlive = 0x405020;

// A screen using the shared pattern: a backdrop, an accept and a back button. It records the keys
// it is handed, uses up those named in usedUp, and runs onDraw as its own drawing.
class TryScreen : public MenuScreen {
public:
    TryScreen(const ScreenContext& context, std::string backdropPath, Frame frame = Frame{})
        : MenuScreen(context, frame), backdropPath(std::move(backdropPath))
    {
    }

    int Enter() override
    {
        LoadBackdrop(backdropPath.c_str());
        accept = AddButton("Menus/Try/", "Ok", X0() + 10, Y0() + 10);
        back = AddButton("GameData/Menus/Try/", "Back", X0() + 100, Y0() + 10, false);
        SetAcceptButton(accept);
        SetBackButton(back, 8);
        return 0;
    }
    int Leave() override
    {
        ReleaseAll();
        return 0;
    }
    void ScreenUpdate() override { ++updates; }
    void ScreenDraw() override
    {
        if (onDraw)
            onDraw();
    }
    bool ScreenKeyDown(int code) override
    {
        keys.push_back(code);
        return std::find(usedUp.begin(), usedUp.end(), code) != usedUp.end();
    }

    std::string backdropPath;
    ImageButton* accept = nullptr;
    ImageButton* back = nullptr;
    std::vector<int> keys;
    std::vector<int> usedUp;
    int updates = 0;
    std::function<void()> onDraw;
};

class MenuScreenTest : public ScreenTest {
protected:
    void SetUp() override {}
    void TearDown() override
    {
        if (open)
            ScreenTest::TearDown();
        open = false;
    }

    void Open(int width, int height)
    {
        open = true;
        AppTest::SetUp();
        OpenDevice(width, height);
        application = Application::Instance();
        std::filesystem::create_directories("GameData/Menus/Try");
        WriteBytes("GameData/Menus/Try/backdrop.tga", WriteTga(TgaImage(800, 600, 0xFF000000u | BackdropOlive), 24));
        for (const char* name : {"Ok", "OkO", "OkD", "BackO", "BackD"})
            WriteBytes(std::string("GameData/Menus/Try/") + name + ".tga", WriteTga(TgaImage(40, 20, 0xFFFFFFFFu), 24));
    }

    bool open = false;
};

TEST_F(MenuScreenTest, BackdropIsCentredAndButtonsSitAtTheOrigin)
{
    struct Case {
        int width, height, x0, y0;
    } cases[] = {{800, 600, 0, 0}, {1024, 768, 112, 84}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Open(c.width, c.height);
        TryScreen screen(Screens().Context(), "Menus/Try/backdrop.tga");
        application->SetState(&screen);
        EXPECT_EQ(screen.X0(), c.x0);
        EXPECT_EQ(screen.Y0(), c.y0);
        EXPECT_EQ(screen.accept->x, c.x0 + 10);
        Frame();
        EXPECT_EQ(BackBufferPixel(c.x0 + 400, c.y0 + 300), BackdropOlive);
        if (c.x0 > 0) {
            EXPECT_NE(BackBufferPixel(c.x0 - 1, c.y0 + 300), BackdropOlive);
        }
        application->SetState(nullptr);
        EXPECT_EQ(screen.GetBackdrop(), nullptr);
        EXPECT_EQ(application->FindWidgetAt(c.x0 + 15, c.y0 + 15, 0), nullptr);
        TearDown();
    }
}

TEST_F(MenuScreenTest, ClicksOnAcceptAndBackAreTheScreensKeys)
{
    Open(800, 600);
    TryScreen screen(Screens().Context(), "GameData/Menus/Try/backdrop.tga");
    application->SetState(&screen);
    screen.MouseUp(0, 15, 15, 0.1f);
    screen.MouseUp(0, 105, 15, 0.1f);
    screen.MouseUp(0, 400, 400, 0.1f);
    EXPECT_EQ(screen.keys, (std::vector<int>{13, 8}));
    // The screen lives on this stack: it must be left before it goes.
    application->SetState(nullptr);
}

TEST_F(MenuScreenTest, MissingImagesNameThePathThatWasTried)
{
    Open(800, 600);
    struct Case {
        const char* backdrop;
        const char* text;
    } cases[] = {
        {"Menus/Try/none.tga", "Can't load Menus/Try/none.tga"},
        {"GameData/Menus/Gone/backdrop.tga", "Can't load GameData/Menus/Gone/backdrop.tga"},
    };
    for (const Case& c : cases) {
        TryScreen screen(Screens().Context(), c.backdrop);
        try {
            screen.Enter();
            ADD_FAILURE() << c.backdrop;
        } catch (const q3DError& error) {
            EXPECT_STREQ(error.GetText(), c.text);
        }
        screen.Leave();
    }
    EXPECT_EQ(MenuScreen::ResolveMenuPath("Menus/Try/backdrop.tga"), "GameData/Menus/Try/backdrop.tga");
    EXPECT_EQ(MenuScreen::ResolveMenuPath("Menus/Try/none.tga"), "Menus/Try/none.tga");
}

TEST_F(MenuScreenTest, KeysOutsideTheBindingTableReachTheScreenAndBindNothing)
{
    Open(800, 600);
    TryScreen screen(Screens().Context(), "GameData/Menus/Try/backdrop.tga");
    application->SetState(&screen);
    Options::Instance()->BindKey('T', FindAction("Send Personal Message"));
    screen.KeyDown('T');
    // The bound key opened the chat line with "/tell "; closed again, it takes no keys.
    EXPECT_TRUE(ChatLine::Instance().IsOpen());
    EXPECT_STREQ(ChatLine::Instance().GetText(), "/tell ");
    ChatLine::Instance().Clear();
    screen.KeyDown(5000);
    EXPECT_EQ(screen.keys, (std::vector<int>{'T', 5000}));
    application->SetState(nullptr);
}

} // namespace

namespace {

// The chat line around the screen's keys, with and without chat, a key used up or not: the open
// line keeps every key; a bound chat key opens it unless the screen kept another key than Enter,
// Esc or Backspace as typed text, or has no chat.
TEST_F(MenuScreenTest, TheFrameOffersKeysToTheChatLineAroundTheScreen)
{
    Open(800, 600);
    struct Case {
        int key;
        bool chat;
        bool lineOpen;
        bool usedUp;
        bool screenSeesKey;
        bool lineOpenAfter;
    } cases[] = {
        {'T', true, false, false, true, true},   // the binding runs after the screen
        {'T', true, false, true, true, false},   // kept as typed text: no binding
        {13, true, false, true, true, true},     // the screen's own keys run their binding always
        {27, true, false, true, true, true},
        {8, true, false, true, true, true},
        {'T', true, true, false, false, true},   // the typed line keeps the key
        {'T', false, false, false, true, false}, // no chat: no binding
        {'T', false, true, false, true, true},   // no chat: an open line is not offered the key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << c.chat << c.lineOpen << c.usedUp);
        PartsOptions().BindKey(c.key, FindAction("Send Personal Message"));
        ChatLine::Instance().Clear();
        if (c.lineOpen)
            ChatLine::Instance().BeginTyping();
        TryScreen screen(Screens().Context(), "GameData/Menus/Try/backdrop.tga", {.chat = c.chat});
        if (c.usedUp)
            screen.usedUp = {c.key};
        application->SetState(&screen);
        screen.KeyDown(c.key);
        EXPECT_EQ(screen.keys.size(), c.screenSeesKey ? 1u : 0u);
        EXPECT_EQ(ChatLine::Instance().IsOpen(), c.lineOpenAfter);
        application->SetState(nullptr);
    }
    ChatLine::Instance().Clear();
}

TEST_F(MenuScreenTest, TheBackdropIsUnderTheScreensDrawingUnlessTheScreenDrawsIt)
{
    Open(800, 600);
    for (const bool backdropFirst : {true, false}) {
        SCOPED_TRACE(backdropFirst);
        TryScreen screen(Screens().Context(), "GameData/Menus/Try/backdrop.tga", {.backdropFirst = backdropFirst});
        std::uint32_t centreWhenDrawing = 0;
        screen.onDraw = [&] { centreWhenDrawing = BackBufferPixel(400, 300); };
        application->SetState(&screen);
        Frame();
        Frame();
        EXPECT_EQ(screen.updates, 2);
        EXPECT_EQ(centreWhenDrawing == BackdropOlive, backdropFirst);
        application->SetState(nullptr);
    }
}

} // namespace
