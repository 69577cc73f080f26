// A tooltip stands where it can be read whole: inside the render target, and on a menu inside the
// menus' 800 x 600 layout, which a larger window centres with black around it.
#include "AppFixture.h"

#include "app/framework/GameState.h"
#include "app/framework/Widget.h"
#include "engine/font/BitmapFont.h"

namespace {

class PlainScreen : public GameState {
public:
    explicit PlainScreen(bool menu) : menu(menu) {}
    void Update() override {}
    void Draw() override {}
    bool IsMenu() const override { return menu; }

private:
    bool menu;
};

class TooltipPlacementTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        OpenDevice(1024, 768);
        LinkDemoData();
        application = Application::Instance();
        application->SetFrameClock([] { return 1.0f / 30.0f; });
        application->Enter();
    }

    void TearDown() override
    {
        application->SetState(nullptr);
        application->SetFrameClock(nullptr);
        application->Leave();
        AppTest::TearDown();
    }

    // The cursor to (x, y) of the window. Headless, the position read back is offset by the
    // window's place on the desktop, so the move is corrected by what it gave.
    void PointAt(int x, int y)
    {
        int readX = 0, readY = 0;
        device->GetWindow()->SetCursorPosition(x, y);
        application->GetCursorPos(&readX, &readY);
        device->GetWindow()->SetCursorPosition(2 * x - readX, 2 * y - readY);
        application->GetCursorPos(&readX, &readY);
        ASSERT_EQ(readX, x);
        ASSERT_EQ(readY, y);
        application->MouseMove(x, y);
    }

    Application* application = nullptr;
};

TEST_F(TooltipPlacementTest, AMenusTooltipStaysInsideItsLayoutAndAnyOtherInsideTheWindow)
{
    BitmapFont* font = application->GetFont(Application::Tooltip);
    ASSERT_NE(font, nullptr);
    const char* tip = "Return to the Main Menu, note that you can resume playing";
    const int width = font->GetTextWidth(tip), height = font->GetLineHeight();
    // A button at the layout's bottom right corner, pointed at near that corner.
    Widget button(112 + 700, 84 + 570, 90, 25);
    button.SetTooltip(tip);
    application->AddWidget(&button);
    struct Case {
        bool menu;
        int left, top, right, bottom;
    } cases[] = {{true, 112, 84, 912, 684}, {false, 0, 0, 1024, 768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu ? "menu" : "game");
        PlainScreen screen(c.menu);
        application->SetState(&screen);
        PointAt(0, 0);
        PointAt(112 + 780, 84 + 585);
        ASSERT_EQ(application->GetHoverWidget(), &button);
        for (int frame = 0; frame < 30; ++frame) {
            application->Update();
            application->Draw();
        }
        int x = -1, y = -1;
        application->GetTooltipPosition(&x, &y);
        ASSERT_NE(x, -1) << "the tooltip shows";
        EXPECT_GE(x, c.left);
        EXPECT_GE(y, c.top);
        EXPECT_LE(x + width, c.right);
        EXPECT_LE(y + height, c.bottom);
        // Not over the cursor's button's point.
        EXPECT_FALSE(y <= 84 + 585 && 84 + 585 < y + height && x <= 112 + 780 && 112 + 780 < x + width);
        application->SetState(nullptr);
    }
    application->RemoveWidget(&button);
}

} // namespace
