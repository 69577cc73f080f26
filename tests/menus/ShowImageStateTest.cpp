/*
 * Drives the picture screen through the program's screen table. SetUp writes a 100×60 TGA and a
 * tone WAV into the working folder. Show copies the picture and voice paths into the screen's
 * fixed-size buffers, sets the screen to go to next, and enters it. The tests then run frames,
 * press keys or buttons, and check the back buffer, the mixed sound and the program's quit state.
 * Each press leaves for the next screen and frees the picture, and leaving clears both paths. A
 * missing next screen or picture ends the program with a message.
 */
#include "app/program/ScreenTable.h"
#include "tests/menus/ScreenFixture.h"

#include "media/SoundStream.h"
#include "menus/common/ShowImageState.h"
#include "mission/input/ChatLine.h"
#include "tests/platform/audio/WaveFixtures.h"
#include "tools/demodata/writers/TgaWriter.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr std::uint32_t Red = 0xC02010;
constexpr std::uint32_t Blue = 0x1030D0;

class ShowImageStateTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // A picture smaller than the screen, not a power of two: red with a blue corner.
        std::filesystem::create_directories("GameData/Menus");
        // Both colours get a full alpha byte. The file is written at 24 bits, and the back buffer
        // is compared against the bare colour.
        TgaImage picture(100, 60, 0xFF000000u | Red);
        // The blue square covers x 90–99 and y 50–59, the last ten pixels each way, so pixel
        // (89,49) stays red and (99,59) is blue.
        picture.Fill(90, 50, 10, 10, 0xFF000000u | Blue);
        WriteBytes("GameData/Menus/Explain.tga", WriteTga(picture, 24));
        wavefixtures::WriteFile("voice.wav", wavefixtures::Pcm16(wavefixtures::Tone(440.0, Rate, Rate * 2), Rate, 1));
        image = Screens().Get<ShowImageState>();
    }

    void Show(const char* path, const char* voice = "", GameState* after = nullptr)
    {
        // snprintf cuts a path that is too long to fit the buffer and always ends it with a
        // terminator.
        std::snprintf(image->imagePath, sizeof image->imagePath, "%s", path);
        std::snprintf(image->soundPath, sizeof image->soundPath, "%s", voice);
        // A null after falls back to the fixture's next screen. A test that wants no next screen
        // must clear nextState itself after Show.
        image->nextState = after ? after : &next;
        application->SetState(image);
    }

    ShowImageState* image = nullptr;
};

TEST_F(ShowImageStateTest, ShowsItsPictureUntilAKeyOrButton)
{
    struct Case {
        const char* name;
        void (*press)(Application*);
    } cases[] = {
        {"Esc", [](Application* a) { a->KeyDown(27); }},
        {"Enter", [](Application* a) { a->KeyDown(13); }},
        {"a letter", [](Application* a) { a->KeyDown('Q'); }},
        {"left button", [](Application* a) { a->MouseUp(0, 50, 30); }},
        {"middle button", [](Application* a) { a->MouseUp(2, 300, 200); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        next.entered = 0;
        // The path's letter case differs from the file written in SetUp, so the picture must be
        // found regardless of case.
        Show("gamedata/menus/EXPLAIN.tga");
        ASSERT_EQ(application->GetState(), image);
        // Over several frames the picture keeps being drawn and the screen stays until input
        // comes.
        for (int i = 0; i < 3; ++i) {
            Frame();
            // Copied at the top left, pixel for pixel.
            EXPECT_EQ(BackBufferPixel(0, 0), Red);
            EXPECT_EQ(BackBufferPixel(89, 49), Red);
            EXPECT_EQ(BackBufferPixel(99, 59), Blue);
            // (100,30) and (50,60) lie just past the right and bottom edges, so the picture is
            // copied at its own size, not stretched.
            EXPECT_NE(BackBufferPixel(100, 30), Red);
            EXPECT_NE(BackBufferPixel(50, 60), Red);
        }
        EXPECT_EQ(application->GetState(), image);
        c.press(application);
        EXPECT_EQ(application->GetState(), &next);
        EXPECT_EQ(next.entered, 1);
        // Leaving frees the loaded picture as well as switching screens.
        EXPECT_EQ(image->GetImage(), nullptr);
    }
}

// The picture has no chat line: one left open keeps no key from it.
TEST_F(ShowImageStateTest, AnOpenChatLineKeepsNoKeyFromThePicture)
{
    ChatLine& line = ChatLine::Instance();
    Show("GameData/Menus/Explain.tga");
    line.BeginTyping();
    Frame();
    // The open line does not take the 'Q', and its text stays empty, so the key went to the
    // picture alone.
    application->KeyDown('Q');
    EXPECT_EQ(application->GetState(), &next);
    EXPECT_TRUE(line.IsOpen());
    EXPECT_STREQ(line.GetText(), "");
    line.Clear();
}

TEST_F(ShowImageStateTest, LeavingClearsBothPathsSoTheNextUseMustSetThem)
{
    Show("GameData/Menus/Explain.tga", "voice.wav");
    application->KeyDown(13);
    EXPECT_STREQ(image->imagePath, "");
    EXPECT_STREQ(image->soundPath, "");
    // Entered again without a picture: straight on to the next screen.
    application->SetState(image);
    EXPECT_EQ(application->GetState(), &next);
    EXPECT_EQ(next.entered, 2);
}

TEST_F(ShowImageStateTest, TheVoiceOverPlaysWhileThePictureShows)
{
    Show("GameData/Menus/Explain.tga", "voice.wav");
    ASSERT_NE(image->GetSound(), nullptr);
    Frame();
    // An RMS over 3000 shows the voice is being mixed. After leaving and a 50 ms mix, the next 100
    // ms must be near silent.
    EXPECT_GT(wavefixtures::ChannelRms(Mix(100), 0), 3000.0);
    application->MouseUp(0, 1, 1);
    EXPECT_EQ(application->GetState(), &next);
    EXPECT_EQ(image->GetSound(), nullptr);
    Mix(50);
    EXPECT_LT(wavefixtures::ChannelRms(Mix(100), 0), 1.0);

    // Without a voice-over nothing sounds.
    Show("GameData/Menus/Explain.tga");
    EXPECT_EQ(image->GetSound(), nullptr);
    EXPECT_LT(wavefixtures::ChannelRms(Mix(100), 0), 1.0);
}

TEST_F(ShowImageStateTest, WithoutANextScreenTheFirstKeyEndsTheProgram)
{
    Show("GameData/Menus/Explain.tga");
    // nextState is cleared after entering, so only the leaving step meets the null.
    image->nextState = nullptr;
    Frame();
    // Showing frames alone does not quit. Only the key that leaves looks for the next screen.
    EXPECT_FALSE(application->GetQuitFlag());
    application->KeyDown(27);
    EXPECT_TRUE(application->GetQuitFlag());
    EXPECT_STREQ(application->GetExitMessage(), "No next state set when showing image in ShowImageState");
    EXPECT_EQ(application->GetState(), nullptr);
    EXPECT_EQ(image->GetImage(), nullptr);
}

TEST_F(ShowImageStateTest, AMissingPictureEndsTheProgramWithItsPath)
{
    Show("GameData/Menus/Missing.tga");
    // A picture that fails to load quits at once on entering, before any frame is drawn.
    EXPECT_TRUE(application->GetQuitFlag());
    const std::string message = application->GetExitMessage();
    EXPECT_EQ(message.rfind("Can't load GameData/Menus/Missing.tga: ", 0), 0u) << message;
    EXPECT_GT(message.size(), std::string("Can't load GameData/Menus/Missing.tga: ").size()) << message;
    EXPECT_NE(Log().find(message), std::string::npos);
    EXPECT_EQ(image->GetImage(), nullptr);
    // The next screen is never entered when the picture fails.
    EXPECT_EQ(next.entered, 0);
}

} // namespace
