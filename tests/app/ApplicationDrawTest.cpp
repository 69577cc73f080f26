// What the Application draws around the current screen and what it owns for every screen: the
// eight fonts, the cursor, the registered widgets with hover and click sound, overlay images,
// notices and chat lines, on a headless device with the demo data.
#include "AppFixture.h"

#include "app/framework/MenuDisplay.h"
#include "app/framework/Options.h"
#include "app/framework/Widget.h"
#include "engine/core/q3DError.h"
#include "engine/font/BitmapFont.h"
#include "engine/sprite/Sprite.h"

#include <algorithm>

namespace {

// Each test gets a 320 x 240 windowed device cleared to opaque black and a loopback sound system,
// both given to the Application singleton, so that what it draws and plays can be read back.
class ApplicationDrawTest : public AppTest {
protected:
    static constexpr int Rate = 22050;

    void SetUp() override
    {
        AppTest::SetUp();
        OpenDevice(320, 240);
        device->SetClearColor(0xFF000000u);
        OpenSound(Rate);
        application = Application::Instance();
        // Frames of a fixed length, so that timed notices age alike on a slow machine.
        application->SetFrameClock([] { return 1.0f / 30.0f; });
    }

    void TearDown() override
    {
        // Leave drops the fonts and cursor that Enter loaded before the base fixture unloads the
        // device they were made on.
        Application::Instance()->SetFrameClock(nullptr);
        Application::Instance()->Leave();
        AppTest::TearDown();
    }

    // The loudest sample of the next ms milliseconds of output.
    int Loudest(int ms)
    {
        // The buffer holds two samples for each of the Rate * ms / 1000 frames that Render is
        // asked for: 40 ms at 22050 Hz gives 882 frames, or 1764 samples.
        std::vector<std::int16_t> out(std::size_t(Rate * ms / 1000) * 2);
        // Each call pulls the next stretch of output from the loopback driver, so successive calls
        // hear successive times.
        sound->GetDriver()->Render(out.data(), Rate * ms / 1000);
        int loudest = 0;
        for (std::int16_t sample : out)
            loudest = std::max(loudest, std::abs(int(sample)));
        return loudest;
    }

    // Pixels brighter than mid-grey in a rectangle of the last frame.
    int BrightPixels(int x, int y, int width, int height)
    {
        // Each call saves the back buffer to frame.tga and reads it back, so it sees whatever the
        // last Draw left there.
        const FrameImage frame = FrameImage::Grab(device);
        int count = 0;
        for (int row = y; row < y + height; ++row)
            for (int column = x; column < x + width; ++column)
                if ((frame.Pixel(column, row) & 0xFF) > 0x80)
                    ++count;
        return count;
    }

    Application* application = nullptr;
};

} // namespace

TEST_F(ApplicationDrawTest, EnterLoadsTheEightFontsTheCursorAndTheClickSound)
{
    LinkDemoData();
    application->Enter();
    // FontCount is one past the last font, so every index below it must be loaded.
    for (int font = 0; font < Application::FontCount; ++font)
        ASSERT_NE(application->GetFont(font), nullptr) << font;
    EXPECT_EQ(application->GetFont(Application::Courier)->GetLineHeight(), 16);
    EXPECT_EQ(application->GetFont(Application::Tooltip)->fillSpaces, 1);
    EXPECT_EQ(application->GetFont(Application::Digital)->fixedAdvance, 26);
    EXPECT_FLOAT_EQ(application->GetFont(Application::CourierMedium)->uOffset, 0.003f);
    EXPECT_GT(application->GetFont(Application::CourierMedium)->GetTextWidth("[]"), 0);
    EXPECT_NE(application->GetCursorSprite(), nullptr);
    // An index past the last font gives null.
    EXPECT_EQ(application->GetFont(Application::FontCount), nullptr);
    application->Leave();
    // Leave releases what Enter loaded.
    EXPECT_EQ(application->GetFont(Application::Arial), nullptr);
    EXPECT_EQ(application->GetCursorSprite(), nullptr);
}

TEST_F(ApplicationDrawTest, MissingArtStopsEnterWithTheLoadersError)
{
    namespace fs = std::filesystem;
    const fs::path data = BEXAL_DATA_DIR;
    const struct {
        const char* missing;
        // named is the text expected in the loader's error; the font's error is matched by file
        // name only, and the other two by their full paths.
        const char* named;
    } cases[] = {{"GameData/Fonts/army.tga", "army.tga"},
                 {"GameData/Cursors/arrow.tga", "GameData/Cursors/arrow.tga"},
                 {"Sound/clicksound.wav", "Can't load Sound/clicksound.wav"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.missing);
        // Each case starts from fresh copies of the three art folders, less its one file, so a
        // file removed in an earlier case cannot stop Enter early.
        fs::remove_all(folder / "GameData");
        fs::remove_all(folder / "Sound");
        fs::create_directories(folder / "GameData");
        fs::copy(data / "GameData/Fonts", folder / "GameData/Fonts");
        fs::copy(data / "GameData/Cursors", folder / "GameData/Cursors");
        fs::copy(data / "Sound", folder / "Sound");
        fs::remove(folder / row.missing);
        try {
            application->Enter();
            ADD_FAILURE() << "no error";
        } catch (const q3DError& error) {
            EXPECT_NE(std::string(error.GetText()).find(row.named), std::string::npos) << error.GetText();
        }
        // Leave after the failed Enter drops what was loaded before the error.
        application->Leave();
    }
}

TEST_F(ApplicationDrawTest, WidgetsAreFoundInOrderAndHoverFollowsTheMouse)
{
    // At (60, 60) both back (0 to 100) and front (50 to 150) match, while hidden and off cover the
    // whole target.
    Widget back(0, 0, 100, 100), front(50, 50, 100, 100), hidden(0, 0, 300, 300), off(0, 0, 300, 300);
    hidden.visible = false;
    off.enabled = false;
    // A null entry must not disturb the lookups that follow.
    application->AddWidget(nullptr);
    for (Widget* widget : {&back, &hidden, &off, &front})
        application->AddWidget(widget);
    // The newest first; invisible and disabled widgets are passed over.
    EXPECT_EQ(application->FindWidgetAt(60, 60, 0), &front);
    // The last argument counts matches from the newest: at (60, 60), 0 gives front, 1 gives back
    // and 2 runs past the last match.
    EXPECT_EQ(application->FindWidgetAt(60, 60, 1), &back);
    EXPECT_EQ(application->FindWidgetAt(60, 60, 2), nullptr);
    EXPECT_EQ(application->FindWidgetAt(10, 10, 0), &back);
    EXPECT_EQ(application->FindWidgetAt(200, 200, 0), nullptr);

    application->MouseMove(10, 10);
    EXPECT_EQ(application->GetHoverWidget(), &back);
    application->MouseMove(60, 60);
    EXPECT_EQ(application->GetHoverWidget(), &front);
    int x = 0, y = 0;
    application->GetTooltipPosition(&x, &y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    // Removing the hovered widget clears the hover, and the widget beneath is found again.
    application->RemoveWidget(&front);
    EXPECT_EQ(application->GetHoverWidget(), nullptr);
    EXPECT_EQ(application->FindWidgetAt(60, 60, 0), &back);
    for (Widget* widget : {&back, &hidden, &off})
        application->RemoveWidget(widget);
    EXPECT_EQ(application->FindWidgetAt(10, 10, 0), nullptr);
}

TEST_F(ApplicationDrawTest, APressOnAWidgetWithClickSoundPlaysTheClick)
{
    LinkDemoData();
    application->Enter();
    Widget quiet(0, 0, 50, 50), loud(100, 100, 50, 50);
    loud.clickSound = true;
    application->AddWidget(&quiet);
    application->AddWidget(&loud);
    // Renders 50 ms first, so any sound already in the output does not count below.
    Loudest(50);
    application->MouseDown(0, 10, 10);
    // A press on a widget without clickSound keeps the output near silence; the press on loud must
    // pass 1000.
    EXPECT_LT(Loudest(40), 100);
    application->MouseDown(0, 110, 110);
    EXPECT_GT(Loudest(40), 1000);
    application->RemoveWidget(&quiet);
    application->RemoveWidget(&loud);
}

TEST_F(ApplicationDrawTest, NoticesAreDrawnFromTheTopAndOneFrameNoticesOnlyOnce)
{
    LinkDemoData();
    application->Enter();
    // A time of -1 makes the notice last for one Draw.
    application->ShowMessage(-1, "Once only");
    application->ShowMessage(5000, "Objective reached");
    application->Draw();
    // The one-frame notice at the top, the timed one below it.
    EXPECT_GT(BrightPixels(0, 0, 120, 16), 20);
    EXPECT_GT(BrightPixels(0, 20, 160, 14), 20);
    // After the first Draw only the timed notice is left.
    ASSERT_EQ(application->GetNotices().size(), 1u);
    application->Draw();
    // The timed notice slides up into the free room.
    EXPECT_EQ(application->GetNotices().front().y, 16);
    EXPECT_GT(BrightPixels(0, 16, 160, 14), 20);
}

TEST_F(ApplicationDrawTest, NoticesBeginBelowAPanelTheGameShowsAtTheTop)
{
    LinkDemoData();
    application->Enter();
    Application::Hooks hooks;
    int panelBottom = 140;
    // The hook reads panelBottom by reference, so changing the variable later moves where notices
    // start.
    hooks.noticesTop = [&panelBottom] { return panelBottom; };
    application->SetHooks(std::move(hooks));
    application->ShowMessage(-1, "Once only");
    application->ShowMessage(5000, "Sgt. Voss: Holding position");
    application->Draw();
    // Left of 40 the mouse cursor stands.
    EXPECT_EQ(BrightPixels(40, 0, 260, 140), 0) << "nothing over the panel";
    EXPECT_GT(BrightPixels(0, 140, 120, 16), 20);
    EXPECT_GT(BrightPixels(0, 160, 200, 14), 20);
    application->Draw();
    // The room the one-frame notice left is taken up, but not the panel's.
    EXPECT_EQ(application->GetNotices().front().y, 156);
    for (int frame = 0; frame < 10; ++frame)
        application->Draw();
    // After ten more frames the notice rests on the panel's bottom edge.
    EXPECT_EQ(application->GetNotices().front().y, 140);
    // The panel gone, the notices slide back up to the top.
    panelBottom = 0;
    // With the hook now giving 0, forty frames bring the notice to the top.
    for (int frame = 0; frame < 40; ++frame)
        application->Draw();
    EXPECT_EQ(application->GetNotices().front().y, 0);
    application->SetHooks({});
}

TEST_F(ApplicationDrawTest, NoticesChatLinesAndTheCentreMessageAgeByTheFrameClock)
{
    LinkDemoData();
    application->Enter();
    // Frames of 40 ms of game time, however long the device takes to draw them.
    application->SetFrameClock([] { return 0.04f; });
    application->ShowMessage(100, "Charge set");
    application->AddChatLine(1, 1, 1, "go");
    // The chat line's starting time is read back rather than assumed.
    const int chatTime = application->GetChatLines().front().time;
    application->ShowCenterMessage(1, 1, 1, "Objective complete", 100);
    for (int frame = 1; frame <= 2; ++frame) {
        application->Update();
        application->Draw();
        ASSERT_EQ(application->GetNotices().size(), 1u) << "frame " << frame;
        // Frame 1 leaves 100 - 40 = 60 and frame 2 leaves 20.
        EXPECT_EQ(application->GetNotices().front().time, 100 - 40 * frame);
        EXPECT_EQ(application->GetChatLines().front().time, chatTime - 40 * frame);
        EXPECT_EQ(application->GetCenterMessageTime(), 100 - 40 * frame);
    }
    // A third frame would leave -20: the notice is removed and the centre message time reads 0.
    application->Update();
    application->Draw();
    EXPECT_TRUE(application->GetNotices().empty());
    EXPECT_EQ(application->GetCenterMessageTime(), 0);
    application->SetFrameClock(nullptr);
}

TEST_F(ApplicationDrawTest, ChatLinesKeepOnlyWhatFitsTheChatLineOption)
{
    LinkDemoData();
    application->Enter();
    Options::Instance()->SetOption(Options::ChatLines, 4);
    for (const char* text : {"one", "two", "three", "four", "five"})
        application->AddChatLine(1, 1, 1, text);
    // The Draw trims the lines to what the option allows.
    application->Draw();
    // Each line takes 12 + 4 pixels; 75 pixels hold four, the oldest went first.
    std::vector<std::string> kept;
    for (const Application::ChatLine& line : application->GetChatLines())
        kept.push_back(line.text);
    // Newest first, so "one" is the line dropped.
    EXPECT_EQ(kept, (std::vector<std::string>{"five", "four", "three", "two"}));
    // Four 16-pixel lines fill the 64 rows that end 16 rows above the bottom of the 240-row
    // target.
    EXPECT_GT(BrightPixels(0, 240 - 16 - 64, 80, 64), 20);
    // The font is white again afterwards.
    EXPECT_EQ(application->GetFont(Application::Courier)->red, 1.0f);
}

TEST_F(ApplicationDrawTest, WrappedTextTakesTheTargetWidthAndOverlaysNeedTheirImage)
{
    LinkDemoData();
    application->Enter();
    // Empty text takes no height, and one short line takes 12, the height per wrapped line.
    EXPECT_EQ(application->DrawWrappedText("", 0, false), 0);
    EXPECT_EQ(application->DrawWrappedText("short", 0, false), 12);
    const std::string longText(200, 'W');
    const int height = application->DrawWrappedText(longText, 0, false);
    const int width = application->GetFont(Application::Courier)->GetTextWidth(longText.c_str());
    // The text's width divided by the 320-pixel target, rounded down, is the fewest lines the wrap
    // can need.
    EXPECT_GE(height, 12 * (width / 320));
    EXPECT_EQ(height % 12, 0);

    // A missing image throws the loader's error instead of returning null.
    EXPECT_THROW(application->AddOverlayImage("GameData/none.tga"), q3DError);
    Application::Overlay* overlay = application->AddOverlayImage("GameData/Cursors/arrow.tga");
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->visible);
    application->Draw();
    application->RemoveOverlayImage(overlay);
    // Removing null must be harmless.
    application->RemoveOverlayImage(nullptr);
}

// A level ran the display in its own mode; a menu coming up puts a full-screen display back to the
// 800 x 600 the menus are made for, with the fonts made again. A window keeps its size.
TEST_F(ApplicationDrawTest, AMenuPutsAFullScreenDisplayBackTo800By600)
{
    LinkDemoData();
    // LoadResources is used here rather than Enter.
    application->LoadResources();
    const struct {
        bool windowed;
        int width, height;
    } cases[] = {{false, 800, 600}, {true, 1024, 768}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.windowed ? "windowed" : "full screen");
        application->SetWindowed(row.windowed);
        // Stands in for a level that ran the display at 1024 x 768.
        ASSERT_GE(device->ChangeResolution(1024, 768, 32, -1), 0) << device->GetLastError();
        ASSERT_EQ(device->GetTargetWidth(), 1024);
        // Full screen must end at 800 x 600, while the window keeps 1024 x 768.
        EXPECT_TRUE(SwitchToMenuDisplay(*application));
        EXPECT_EQ(device->GetTargetWidth(), row.width);
        EXPECT_EQ(device->GetTargetHeight(), row.height);
        // The fonts and cursor must exist again after the mode change.
        EXPECT_NE(application->GetFont(Application::Courier), nullptr);
        EXPECT_NE(application->GetCursorSprite(), nullptr);
    }
    // Leaves the Application full screen, as it was before the loop.
    application->SetWindowed(false);
}
