/*
 * Drives the movie screen with two generated AVI files: an eight-frame 64×48 movie and a
 * three-frame 32×16 movie, each frame a known solid colour. Show writes the first and second movie
 * paths into the screen's buffers, points it at the fixture's next screen and enters it.
 * PlayToTheEnd then alternates game frames with 50 ms of mixed sound and reads each shown frame's
 * centre colour back to a frame index. While a movie plays the sound driver is released and the
 * cursor hidden. Every way of leaving checked here (end, input or a movie that cannot open) must
 * give both back and free the frame, as ExpectLeftForTheNextScreen checks.
 */
#include "app/program/ScreenTable.h"
#include "tests/menus/ScreenFixture.h"

#include "media/AVIPlayer.h"
#include "menus/common/ShowMovieState.h"
#include "mission/input/ChatLine.h"
#include "tests/platform/video/MovieFixtures.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using moviefixtures::FrameColour;

class ShowMovieStateTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        std::filesystem::create_directories("Movies");
        // Eight frames of solid colours at 10 per second with a tone: 800 ms.
        platform::video::MovieSettings settings;
        settings.width = 64;
        settings.height = 48;
        // At 10 frames per second, eight frames last 800 ms, which PlayToTheEnd covers in about 16
        // steps of 50 ms.
        settings.framesPerSecond = 10;
        settings.codec = platform::video::VideoCodec::Uncompressed;
        settings.soundRate = Rate;
        moviefixtures::WriteMovie("Movies/first.avi", settings, 8);
        // A smaller second movie, known by its size.
        settings.width = 32;
        settings.height = 16;
        moviefixtures::WriteMovie("Movies/second.avi", settings, 3);
        movie = Screens().Get<ShowMovieState>();
    }

    void Show(const char* path, const char* second = "")
    {
        std::snprintf(movie->moviePath, sizeof movie->moviePath, "%s", path);
        // An empty second path means there is no movie to follow.
        std::snprintf(movie->secondMoviePath, sizeof movie->secondMoviePath, "%s", second);
        movie->nextState = &next;
        application->SetState(movie);
    }

    // Which test frame the movie shows, -1 for none of them.
    static int FrameIndex(std::uint32_t colour)
    {
        // Only the low 24 bits are compared, since pixels read back without alpha. A colour from
        // no test frame gives -1.
        for (int i = 0; i < 8; ++i)
            if ((FrameColour(i) & 0xFFFFFF) == colour)
                return i;
        return -1;
    }

    // Runs game frames of 50 ms of sound each until the movie screen is left; the frames shown,
    // each once in the order they came.
    std::vector<int> PlayToTheEnd()
    {
        std::vector<int> shown;
        // Capped at 60 steps, 3 s of sound, so a movie that never ends fails the test instead of
        // running on forever.
        for (int step = 0; step < 60 && application->GetState() == movie; ++step) {
            Frame();
            if (D3DBitmap* frame = movie->GetFrame()) {
                const int index = FrameIndex(Pixel(frame, frame->GetWidth() / 2, frame->GetHeight() / 2));
                // A frame seen on several steps in a row is recorded once, so the list is the
                // order of distinct frames, e.g. 0,1,…,7.
                if (shown.empty() || shown.back() != index)
                    shown.push_back(index);
            }
            // Playback follows the mixed sound, so each 50 ms step moves the 10-per-second movie
            // by about half a frame.
            Mix(50);
        }
        return shown;
    }

    void ExpectLeftForTheNextScreen()
    {
        EXPECT_EQ(application->GetState(), &next);
        EXPECT_EQ(next.entered, 1);
        EXPECT_EQ(movie->GetFrame(), nullptr);
        EXPECT_TRUE(application->IsCursorVisible());
        // The driver is no longer released once the screen is left.
        EXPECT_FALSE(sound->GetDriver()->IsReleased());
    }

    ShowMovieState* movie = nullptr;
};

TEST_F(ShowMovieStateTest, PlaysFrameByFrameOnItsSoundAndThenShowsTheNextScreen)
{
    // Backslashes and upper case still find Movies/first.avi, and the log quotes the path as it
    // was given here.
    Show("movies\\FIRST.avi");
    ASSERT_EQ(application->GetState(), movie);
    D3DBitmap* frame = movie->GetFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_STREQ(frame->GetName(), "AVI Frame");
    EXPECT_EQ(frame->GetWidth(), 64);
    EXPECT_EQ(frame->GetHeight(), 48);
    EXPECT_EQ(frame->GetFormat(), device->GetBackBuffer()->GetFormat());
    // The movie has the sound to itself and no cursor shows over it.
    EXPECT_TRUE(sound->GetDriver()->IsReleased());
    EXPECT_FALSE(application->IsCursorVisible());

    // The first frame, stretched over the whole screen.
    Frame();
    EXPECT_EQ(Pixel(frame, 32, 24), FrameColour(0) & 0xFFFFFF);
    // The 64×48 frame is stretched, so points from the top left to (319,239) all show frame 0's
    // colour.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{160, 120}, std::pair{319, 239}})
        EXPECT_EQ(BackBufferPixel(x, y), FrameColour(0) & 0xFFFFFF) << x << "," << y;
    // The first frame is on screen, and the next screen has not yet been entered.
    EXPECT_EQ(next.entered, 0);

    const std::vector<int> shown = PlayToTheEnd();
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // IsFinished is true only after playing to the end. A skip leaves it false.
    EXPECT_TRUE(movie->IsFinished());
    ExpectLeftForTheNextScreen();
    EXPECT_NE(Log().find("Movie movies\\FIRST.avi played to its end\n"), std::string::npos) << Log();
}

TEST_F(ShowMovieStateTest, AnyKeyOrButtonSkipsToTheNextScreen)
{
    struct Case {
        const char* name;
        void (*press)(Application*);
    } cases[] = {
        {"Esc", [](Application* a) { a->KeyDown(27); }},
        {"Enter", [](Application* a) { a->KeyDown(13); }},
        {"a letter", [](Application* a) { a->KeyDown('A'); }},
        // The movie has no chat line: one left open keeps no key from it.
        {"a letter, the chat line open",
         [](Application* a) {
             ChatLine::Instance().BeginTyping();
             a->KeyDown('A');
         }},
        {"a joystick button", [](Application* a) { a->KeyDown(262); }},
        {"left button", [](Application* a) { a->MouseUp(0, 10, 10); }},
        {"right button", [](Application* a) { a->MouseUp(1, 300, 200); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        next.entered = 0;
        Show("Movies/first.avi");
        Frame();
        // A frame, 150 ms of sound and another frame put the movie partway in, so the skip happens
        // mid-play.
        Mix(150);
        Frame();
        ASSERT_EQ(application->GetState(), movie);
        c.press(application);
        ExpectLeftForTheNextScreen();
        EXPECT_FALSE(movie->IsFinished());
        // Only a movie played to its end writes the "played to its end" log line.
        EXPECT_EQ(Log().find("played to its end"), std::string::npos);
        EXPECT_STREQ(ChatLine::Instance().GetText(), "");
        ChatLine::Instance().Clear();
    }
}

TEST_F(ShowMovieStateTest, TheSecondMovieFollowsTheFirst)
{
    // Skipped by a key.
    Show("Movies/first.avi", "Movies/second.avi");
    Frame();
    // A key during the first movie skips only that one. The screen stays, loads the second movie
    // and clears secondMoviePath, so the second is the last.
    application->KeyDown(32);
    ASSERT_EQ(application->GetState(), movie);
    EXPECT_STREQ(movie->moviePath, "Movies/second.avi");
    EXPECT_STREQ(movie->secondMoviePath, "");
    ASSERT_NE(movie->GetFrame(), nullptr);
    EXPECT_EQ(movie->GetFrame()->GetWidth(), 32);
    EXPECT_EQ(PlayToTheEnd(), (std::vector<int>{0, 1, 2}));
    ExpectLeftForTheNextScreen();

    // Played to its end.
    next.entered = 0;
    Show("Movies/first.avi", "Movies/second.avi");
    std::vector<int> shown = PlayToTheEnd();
    EXPECT_EQ(application->GetState(), &next);
    // Played through, the first movie's indexes 0–7 are followed by the second's 0–2, since both
    // movies use the same frame colours.
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2}));

    // A missing first movie: the second plays.
    next.entered = 0;
    // A first movie that cannot open falls through to the second one instead of leaving.
    Show("Movies/missing.avi", "Movies/second.avi");
    ASSERT_EQ(application->GetState(), movie);
    ASSERT_NE(movie->GetFrame(), nullptr);
    EXPECT_EQ(movie->GetFrame()->GetWidth(), 32);
    EXPECT_EQ(PlayToTheEnd(), (std::vector<int>{0, 1, 2}));
    ExpectLeftForTheNextScreen();
}

TEST_F(ShowMovieStateTest, MoviesThatCannotPlayAreSkipped)
{
    // A RIFF header followed by filler bytes. The expected error name is taken from the player
    // itself rather than written out.
    std::ofstream("Movies/broken.avi", std::ios::binary) << "RIFF\x10\0\0\0AVI LIST" << std::string(300, '\x7F');
    AVIPlayer probe;
    const std::string brokenError = AVIPlayer::GetErrorName(probe.Open("Movies/broken.avi", nullptr, nullptr));
    ASSERT_NE(brokenError, "AVIERR_OK");

    const std::string brokenLine = "Couldn't open the movie Movies/broken.avi: " + brokenError;
    struct Case {
        const char* path;
        const char* logged; // the failing file and the player's error name, or nothing at all
    } cases[] = {
        {"", ""},
        {"Movies/missing.avi", "Couldn't open the movie Movies/missing.avi: AVIPLAYERR_NOSUCHFILE"},
        {"Movies", "Couldn't open the movie Movies: AVIPLAYERR_NOSUCHFILE"},
        {"Movies/broken.avi", brokenLine.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        next.entered = 0;
        const std::string before = Log();
        Show(c.path);
        ExpectLeftForTheNextScreen();
        // Only the log text added during this case is compared.
        const std::string added = Log().substr(before.size());
        if (c.logged[0])
            EXPECT_EQ(added, std::string(c.logged) + "\n");
        else
            EXPECT_EQ(added, "");
    }
}

TEST_F(ShowMovieStateTest, WithoutANextScreenTheProgramEndsWithAMessage)
{
    // The path is written directly because Show always sets nextState to the fixture's screen.
    std::snprintf(movie->moviePath, sizeof movie->moviePath, "%s", "Movies/first.avi");
    movie->nextState = nullptr;
    application->SetState(movie);
    Frame();
    application->KeyDown(27);
    EXPECT_TRUE(application->GetQuitFlag());
    EXPECT_STREQ(application->GetExitMessage(), "No next state set when showing movie in ShowMovieState");
    EXPECT_EQ(application->GetState(), nullptr);
    EXPECT_EQ(movie->GetFrame(), nullptr);
    // The sound driver is given back even when the program quits for lack of a next screen.
    EXPECT_FALSE(sound->GetDriver()->IsReleased());
}

} // namespace
