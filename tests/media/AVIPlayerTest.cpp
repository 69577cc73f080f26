/*
 * Checks AVIPlayer against small generated movies in each codec of Codecs. The cases cover
 * pictures chosen by elapsed time or by the sound track's progress, looping, copying a picture
 * only when the texture, rectangle or frame changes, 16-bit layouts, clipping, stalls and error
 * codes. Movie writes each file only the first time it is needed, and ExpectFrame compares samples
 * with FrameColour's flat colour for the frame. Tests with sound use the SoundFixture's system:
 * Open with that system takes the sound driver from it, Close gives it back, and Render mixes a
 * given number of samples, which moves the sound clock forward.
 */
#include "tests/media/SoundFixture.h"

#include <filesystem>
#include <fstream>

#include "media/AVIPlayer.h"
#include "platform/video/AviResult.h"
#include "tests/media/FakeBitmap.h"
#include "tests/platform/video/MovieFixtures.h"

namespace {

using moviefixtures::ChannelDistance;
using moviefixtures::CodecCase;
using moviefixtures::Codecs;
using moviefixtures::FrameColour;
using platform::video::MovieSettings;
using platform::video::VideoCodec;

// Pictures of 64 x 48 at 10 per second, with a sound track of the rate and channels unless 0.
MovieSettings SmallMovie(VideoCodec codec, int soundRate, int soundChannels = 1)
{
    // At 10 frames per second each frame lasts 100 ms, the unit every elapsed time in these tests
    // is counted in.
    MovieSettings settings;
    settings.width = 64;
    settings.height = 48;
    settings.framesPerSecond = 10;
    settings.codec = codec;
    settings.soundRate = soundRate;
    settings.soundChannels = soundChannels;
    return settings;
}

// Eight frames: 800 ms.
std::string Movie(const CodecCase& c, bool sound)
{
    // The name holds the codec and whether there is sound, so each kind of movie has a file of its
    // own, written only when it does not exist yet.
    const std::string path = std::string("player-") + c.name + (sound ? "-sound" : "") + ".avi";
    if (!std::filesystem::exists(path))
        moviefixtures::WriteMovie(path, SmallMovie(c.codec, sound ? 22050 : 0), 8);
    // Eight frames at 100 ms make the 800 ms movie that the looping tests wrap around.
    return path;
}

class AVIPlayerTest : public SoundFixture {
protected:
    void ExpectFrame(FakeBitmap& texture, int frame, int tolerance, const std::string& what)
    {
        // Two opposite corners and the centre cover both ends of the rows and columns, so a partly
        // copied or shifted picture fails.
        for (auto [x, y] : {std::pair{0, 0}, std::pair{32, 24}, std::pair{63, 47}})
            EXPECT_LE(ChannelDistance(texture.Pixel32(x, y), FrameColour(frame)), tolerance)
                << what << " frame " << frame << std::hex << " got " << texture.Pixel32(x, y);
    }
};

TEST_F(AVIPlayerTest, SilentMoviesFollowTheClockFrameByFrame)
{
    for (const CodecCase& c : Codecs) {
        AVIPlayer player;
        ASSERT_EQ(player.Open(Movie(c, false).c_str(), nullptr, nullptr), 0) << c.name;
        const platform::video::VideoFormat* format = player.GetVideoFormat(0);
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->width, 64);
        EXPECT_EQ(format->height, 48);
        FakeBitmap texture(64, 48, FormatX8R8G8B8);
        ASSERT_EQ(player.StartVideoAtTextureSize(0, &texture), 0);
        EXPECT_FALSE(player.HasSound(0));
        // The first update shows the first frame whatever the clock says.
        EXPECT_EQ(player.AdvanceFrame(0, 0, &texture, 0, 0, 64, 48, false), 0);
        ExpectFrame(texture, 0, c.tolerance, c.name);
        struct Step {
            int elapsed;
            int frame;
        } steps[] = {{99, 0}, {1, 1}, {250, 3}, {150, 5}, {299, 7}};
        // The clock adds up: 99 ms stays on frame 0, one more reaches 100 ms and frame 1, then 350
        // ms gives frame 3, 500 ms frame 5 and 799 ms frame 7, the last of the eight.
        for (const Step& step : steps) {
            EXPECT_EQ(player.AdvanceFrame(0, step.elapsed, &texture, 0, 0, 64, 48, false), 0) << c.name;
            ExpectFrame(texture, step.frame, c.tolerance, c.name);
        }
        // Past 800 ms every later call reports that there are no more frames, not just the first
        // one.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(player.AdvanceFrame(0, 100, &texture, 0, 0, 64, 48, false), AVIPlayer::AVIPLAYERR_NOMOREFRAMES);
        EXPECT_EQ(player.StopVideo(0), 0);
        // The guard shows that no copy wrote past the texture's buffer.
        EXPECT_TRUE(texture.GuardIntact());
    }
}

TEST_F(AVIPlayerTest, LoopingWrapsToTheFirstFrame)
{
    AVIPlayer player;
    ASSERT_EQ(player.Open(Movie(Codecs[2], false).c_str(), nullptr, nullptr), 0);
    FakeBitmap texture(64, 48, FormatX8R8G8B8);
    ASSERT_EQ(player.StartVideoAtTextureSize(0, &texture), 0);
    // Shows frame 0 before any time has passed, so the next call starts counting from 0.
    EXPECT_EQ(player.UpdateFullFrame(0, nullptr, &texture, true), 0);
    EXPECT_EQ(player.AdvanceFrame(0, 750, &texture, 0, 0, 64, 48, true), 0);
    ExpectFrame(texture, 7, 10, "before the wrap");
    // 750 ms gives frame 7; another 100 ms reach 850 ms, past the 800 ms end, so the clock wraps
    // to 50 ms with frame 0 and the looped result, and the next 100 ms give 150 ms and frame 1.
    EXPECT_EQ(player.AdvanceFrame(0, 100, &texture, 0, 0, 64, 48, true), AVIPlayer::AVIPLAYERR_LOOPED);
    ExpectFrame(texture, 0, 10, "after the wrap");
    EXPECT_EQ(player.AdvanceFrame(0, 100, &texture, 0, 0, 64, 48, true), 0);
    ExpectFrame(texture, 1, 10, "after the wrap");
}

// A screen redrawn faster than the movie runs asks for the same picture again and again: it is
// copied into a texture once, and again for another texture, another rectangle or the next picture.
TEST_F(AVIPlayerTest, APictureIsCopiedOncePerTextureAndRectangle)
{
    AVIPlayer player;
    ASSERT_EQ(player.Open(Movie(Codecs[2], false).c_str(), nullptr, nullptr), 0);
    FakeBitmap texture(64, 48, FormatX8R8G8B8), other(64, 48, FormatX8R8G8B8);
    ASSERT_EQ(player.StartVideoAtTextureSize(0, &texture), 0);
    struct Step {
        const char* what;
        int elapsed;
        FakeBitmap* into;
        int width;
        int textureLocks, otherLocks;
    } steps[] = {
        {"second picture", 100, &texture, 64, 1, 0}, {"same picture", 40, &texture, 64, 1, 0},
        {"another texture", 0, &other, 64, 1, 1},    {"another rectangle", 0, &texture, 32, 2, 1},
        {"same rectangle", 40, &texture, 32, 2, 1}, {"next picture", 20, &texture, 32, 3, 1},
    };
    // Locks count copies. At 100 ms frame 1 is copied; at 140 ms it is still frame 1, so nothing
    // is copied. Another texture takes one copy, and a 32-wide rectangle takes another. At 180 ms
    // in that rectangle nothing is copied, and at 200 ms frame 2 brings the texture's third copy.
    for (const Step& step : steps) {
        EXPECT_EQ(player.AdvanceFrame(0, step.elapsed, step.into, 0, 0, step.width, 48, false), 0) << step.what;
        EXPECT_EQ(texture.locks, step.textureLocks) << step.what;
        EXPECT_EQ(other.locks, step.otherLocks) << step.what;
    }
    ExpectFrame(other, 1, 10, "copied once");
    // Frame 2 was copied only into the left 32 columns, so these checks stay inside them.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{31, 47}})
        EXPECT_LE(ChannelDistance(texture.Pixel32(x, y), FrameColour(2)), 10) << "next picture";
    // Started again, the first picture is copied anew.
    ASSERT_EQ(player.StartVideoAtTextureSize(0, &texture), 0);
    EXPECT_EQ(player.AdvanceFrame(0, 0, &texture, 0, 0, 64, 48, false), 0);
    // Restarting forgets the last copied picture, so this is the texture's fourth lock.
    EXPECT_EQ(texture.locks, 4);
    ExpectFrame(texture, 0, 10, "started again");
}

TEST_F(AVIPlayerTest, SixteenBitTexturesGetTheirOwnLayout)
{
    struct Case {
        int format;
        std::uint16_t expected; // frame 0 is 0xE02020
    } cases[] = {
        {FormatR5G6B5, static_cast<std::uint16_t>(28 << 11 | 8 << 5 | 4)},
        {FormatX1R5G5B5, static_cast<std::uint16_t>(28 << 10 | 4 << 5 | 4)},
        {FormatA4R4G4B4, static_cast<std::uint16_t>(14 << 8 | 2 << 4 | 2)},
    };
    for (const Case& c : cases) {
        AVIPlayer player;
        ASSERT_EQ(player.Open(Movie(Codecs[0], false).c_str(), nullptr, nullptr), 0);
        FakeBitmap texture(64, 48, c.format);
        ASSERT_EQ(player.StartVideoAtTextureSize(0, &texture), 0);
        ASSERT_EQ(player.AdvanceFrame(0, 0, &texture, 0, 0, 64, 48, false), 0);
        // Frame 0, 0xE02020, has red 224, green 32 and blue 32. R5G6B5 keeps their top 5, 6 and 5
        // bits (28, 8, 4), X1R5G5B5 keeps 5 bits of each (28, 4, 4) and A4R4G4B4 keeps 4 bits of
        // each (14, 2, 2). The mask leaves out the top bit of X1R5G5B5 and the top four bits of
        // A4R4G4B4, which the test does not fix.
        const std::uint16_t mask = c.format == FormatR5G6B5 ? 0xFFFF : c.format == FormatX1R5G5B5 ? 0x7FFF : 0x0FFF;
        EXPECT_EQ(texture.Pixel16(10, 10) & mask, c.expected) << c.format;
        EXPECT_TRUE(texture.GuardIntact());
    }
}

TEST_F(AVIPlayerTest, CopiesAreClippedToTheTextureAndThePicture)
{
    AVIPlayer player;
    ASSERT_EQ(player.Open(Movie(Codecs[0], false).c_str(), nullptr, nullptr), 0);
    // A texture narrower and lower than the video: the left part of each row, the top rows.
    FakeBitmap small(32, 16, FormatA8R8G8B8);
    // StartVideo is given the video's 64 × 48 while the texture is only 32 × 16, so every copy
    // must stop at the texture's edges.
    ASSERT_EQ(player.StartVideo(0, &small, 64, 48), 0);
    EXPECT_EQ(player.UpdateFullFrame(0, nullptr, &small, false), 0);
    // The small texture's last pixel holds frame 0 exactly, with a tolerance of 0 for the first
    // codec.
    EXPECT_LE(ChannelDistance(small.Pixel32(31, 15), FrameColour(0)), 0);
    EXPECT_TRUE(small.GuardIntact());
    // Placed near the corner: only what fits is written.
    FakeBitmap texture(64, 48, FormatA8R8G8B8);
    ASSERT_EQ(player.StartVideo(0, &texture, 64, 48), 0);
    // Placed at (40, 30), the copy is cut at the texture's far corner: the pixel just before that
    // origin stays unwritten, and (63, 47) holds frame 0.
    EXPECT_EQ(player.Update(0, nullptr, &texture, 40, 30, 64, 48, false), 0);
    EXPECT_EQ(texture.Pixel32(39, 29), 0xCDCDCDCDu);
    EXPECT_LE(ChannelDistance(texture.Pixel32(63, 47), FrameColour(0)), 0);
    EXPECT_TRUE(texture.GuardIntact());
    // Every lock taken for the copies is released again.
    EXPECT_EQ(texture.locks, texture.unlocks);
}

TEST_F(AVIPlayerTest, TheSoundTrackClocksThePictureAndReachesTheMixer)
{
    for (const CodecCase& c : Codecs) {
        Start();
        Open3D();
        AVIPlayer player;
        ASSERT_EQ(player.Open(Movie(c, true).c_str(), system.get(), nullptr), 0) << c.name;
        // Opening with the system takes the driver from it until Close.
        EXPECT_TRUE(system->GetDriver()->IsReleased());
        FakeBitmap texture(64, 48, FormatX8R8G8B8);
        ASSERT_EQ(player.StartVideoAtTextureSize(0, &texture), 0);
        ASSERT_TRUE(player.HasSound(0));
        EXPECT_EQ(player.UpdateFullFrame(0, nullptr, &texture, false), 0);
        ExpectFrame(texture, 0, c.tolerance, c.name);
        // 350 ms of mixing, in steps of a game frame: the picture follows the sound.
        std::vector<std::int16_t> heard;
        // 21 renders of Rate·350/1000/21 samples mix about 350 ms, and the picture follows the
        // mixed sound to frame 3 (300 to 399 ms).
        for (int step = 0; step < 21; ++step) {
            const auto out = Render(Rate * 350 / 1000 / 21);
            heard.insert(heard.end(), out.begin(), out.end());
            ASSERT_EQ(player.UpdateFullFrame(0, nullptr, &texture, false), 0);
        }
        // An RMS above 3000 shows that the track was mixed rather than left silent.
        EXPECT_GT(wavefixtures::ChannelRms(heard, 0), 3000.0) << c.name;
        ExpectFrame(texture, 3, c.tolerance, c.name);
        // Past the end: no more frames, on every call.
        std::int32_t result = 0;
        // Up to 40 steps of 25 ms, a full second, which is more than the roughly 450 ms of movie
        // left.
        for (int step = 0; step < 40 && result == 0; ++step) {
            Render(Rate / 40);
            result = player.UpdateFullFrame(0, nullptr, &texture, false);
        }
        EXPECT_EQ(result, AVIPlayer::AVIPLAYERR_NOMOREFRAMES) << c.name;
        EXPECT_EQ(player.UpdateFullFrame(0, nullptr, &texture, false), AVIPlayer::AVIPLAYERR_NOMOREFRAMES);
        player.Close();
        EXPECT_FALSE(system->GetDriver()->IsReleased());
        EXPECT_EQ(system->Get3DSampleCount(), 64);
        // Resetting lets each codec start a fresh system with Start.
        system.reset();
    }
}

TEST_F(AVIPlayerTest, AGameAwayLongerThanTheSoundBufferFindsTheMovieGoingOn)
{
    // Four seconds of movie: a sound buffer of two seconds, refilled a second at a time. A game
    // that stops updating the player (a loaded machine, a slow first frame) for longer than the
    // whole buffer lets the mixer play both halves and stop; the picture must go on from where
    // the sound got to, and the movie must still reach its end.
    moviefixtures::WriteMovie("long.avi", SmallMovie(VideoCodec::Uncompressed, Rate), 40);
    struct Case {
        int awayAfterMs; // of steady updates
        int frameAfter;  // the sound heard while away: the rest of the half playing, then the other
    } cases[] = {{100, 20}, {1200, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.awayAfterMs);
        Start();
        AVIPlayer player;
        ASSERT_EQ(player.Open("long.avi", system.get(), nullptr), 0);
        FakeBitmap texture(64, 48, FormatX8R8G8B8);
        ASSERT_EQ(player.StartVideoAtTextureSize(0, &texture), 0);
        ASSERT_TRUE(player.HasSound(0));
        ASSERT_EQ(player.UpdateFullFrame(0, nullptr, &texture, false), 0);
        for (int played = 0; played < c.awayAfterMs; played += 25) {
            Render(Rate / 40);
            ASSERT_EQ(player.UpdateFullFrame(0, nullptr, &texture, false), 0);
        }
        // Three seconds without an update, longer than the two-second buffer. With 100 ms played,
        // the rest of the first half and then the second half take the sound to 2 s and frame 20.
        // With 1200 ms played, the second half is playing and the refilled first half follows it,
        // reaching 3 s and frame 30.
        Render(Rate * 3);
        ASSERT_EQ(player.UpdateFullFrame(0, nullptr, &texture, false), 0);
        ExpectFrame(texture, c.frameAfter, 0, "after the stall");
        EXPECT_GT(wavefixtures::ChannelRms(Render(Rate / 40), 0), 3000.0) << "the sound goes on";
        std::int32_t result = 0;
        int steps = 0;
        for (; steps < 200 && result == 0; ++steps) {
            Render(Rate / 40);
            result = player.UpdateFullFrame(0, nullptr, &texture, false);
        }
        EXPECT_EQ(result, AVIPlayer::AVIPLAYERR_NOMOREFRAMES);
        // The rest of the movie, at the sound's pace.
        EXPECT_NEAR(steps, (4000 - c.frameAfter * 100) / 25, 4);
        player.Close();
        system.reset();
    }
}

TEST_F(AVIPlayerTest, ALoopingSoundTrackKeepsThePictureInStep)
{
    Start();
    AVIPlayer player;
    ASSERT_EQ(player.Open(Movie(Codecs[1], true).c_str(), system.get(), nullptr), 0);
    FakeBitmap texture(64, 48, FormatX8R8G8B8);
    ASSERT_EQ(player.StartVideoAtTextureSize(0, &texture), 0);
    bool looped = false;
    // 60 steps of 20 ms mix 1.2 s of an 800 ms movie, and every result must be either 0 or looped.
    for (int step = 0; step < 60; ++step) {
        Render(Rate / 50);
        const std::int32_t result = player.UpdateFullFrame(0, nullptr, &texture, true);
        ASSERT_TRUE(result == 0 || result == AVIPlayer::AVIPLAYERR_LOOPED) << std::hex << result;
        looped = looped || result == AVIPlayer::AVIPLAYERR_LOOPED;
    }
    // 1.2 s into an 800 ms movie: past one wrap, in its second pass.
    EXPECT_TRUE(looped);
    const auto out = Render(Rate / 50);
    // The track still sounds after the wrap.
    EXPECT_GT(wavefixtures::ChannelRms(out, 0), 3000.0);
}

TEST_F(AVIPlayerTest, AMissingFileGivesTheSoundBackAtClose)
{
    Start();
    AVIPlayer player;
    // Even a missing file takes the driver from the system, so Close on this failed player must
    // hand it back.
    EXPECT_EQ(player.Open("Movies/none.avi", system.get(), nullptr), AVIPlayer::AVIPLAYERR_NOSUCHFILE);
    EXPECT_EQ(player.GetLastError(), AVIPlayer::AVIPLAYERR_NOSUCHFILE);
    EXPECT_TRUE(system->GetDriver()->IsReleased());
    player.Close();
    EXPECT_FALSE(system->GetDriver()->IsReleased());
    EXPECT_TRUE(LogHas("Digital handle reacquired"));
}

TEST_F(AVIPlayerTest, BrokenFilesAndBadCallsAreErrorsNotCrashes)
{
    Start();
    // A RIFF/AVI header and a LIST tag followed only by 300 filler bytes: the file exists but
    // cannot be read as a movie.
    std::ofstream("broken.avi", std::ios::binary) << "RIFF\x10\0\0\0AVI LIST" << std::string(300, '\x7F');
    AVIPlayer player;
    const std::int32_t result = player.Open("broken.avi", system.get(), nullptr);
    EXPECT_NE(result, 0);
    EXPECT_NE(result, AVIPlayer::AVIPLAYERR_NOSUCHFILE);
    EXPECT_FALSE(system->GetDriver()->IsReleased()); // the failed open closed the player
    FakeBitmap texture(64, 48, FormatX8R8G8B8);
    // After the failed open, every stream call reports an invalid stream, and StopAudio on stream
    // 7 only has to return.
    EXPECT_EQ(player.GetVideoFormat(0), nullptr);
    EXPECT_EQ(player.GetLastError(), AVIPlayer::AVIPLAYERR_INVALIDSTREAM);
    EXPECT_EQ(player.StartVideo(0, &texture, 64, 48), AVIPlayer::AVIPLAYERR_INVALIDSTREAM);
    EXPECT_EQ(player.UpdateFullFrame(0, nullptr, &texture, false), AVIPlayer::AVIPLAYERR_INVALIDSTREAM);
    EXPECT_EQ(player.StopVideo(0), AVIPlayer::AVIPLAYERR_INVALIDSTREAM);
    player.StopAudio(7);

    ASSERT_EQ(player.Open(Movie(Codecs[0], false).c_str(), nullptr, nullptr), 0);
    // With a file open but no video started, Update reports NOTINIT. Streams 1 and -1 are invalid
    // for this one-stream movie, and a width of 0 is refused.
    EXPECT_EQ(player.Update(0, nullptr, &texture, 0, 0, 64, 48, false), AVIPlayer::AVIPLAYERR_NOTINIT);
    EXPECT_EQ(player.StartVideo(1, &texture, 64, 48), AVIPlayer::AVIPLAYERR_INVALIDSTREAM);
    EXPECT_EQ(player.StartVideo(-1, &texture, 64, 48), AVIPlayer::AVIPLAYERR_INVALIDSTREAM);
    EXPECT_NE(player.StartVideo(0, &texture, 0, 48), 0);
}

TEST_F(AVIPlayerTest, ErrorNames)
{
    struct Case {
        std::int32_t code;
        const char* name;
    } cases[] = {
        {0, "AVIERR_OK"},
        {static_cast<std::int32_t>(0x80040154u), "REGDB_E_CLASSNOTREG"},
        {platform::video::aviresult::FileOpen, "AVIERR_FILEOPEN"},
        {platform::video::aviresult::Error, "AVIERR_ERROR"},
        {AVIPlayer::AVIPLAYERR_NOMOREFRAMES, "AVIPLAYERR_NOMOREFRAMES"},
        {AVIPlayer::AVIPLAYERR_NOTINIT, "AVIPLAYERR_NOTINIT"},
        {0x1234, "Unknown AVI File error."},
    };
    // The player's own codes and the AVI codes map to their names, and an unknown value gets the
    // generic message.
    for (const Case& c : cases)
        EXPECT_STREQ(AVIPlayer::GetErrorName(c.code), c.name);
}

}

namespace {

TEST_F(AVIPlayerTest, AShortMovieGetsASoundBufferOfWholeBlocks)
{
    // 700 ms of stereo 16-bit sound at 11025 Hz: 30870 bytes, not a whole number of 4-byte
    // blocks per half; the buffer is rounded down instead of refused.
    moviefixtures::WriteMovie("odd.avi", SmallMovie(VideoCodec::Mjpeg, 11025, 2), 7);
    Start();
    AVIPlayer player;
    ASSERT_EQ(player.Open("odd.avi", system.get(), nullptr), 0);
    FakeBitmap texture(64, 48, FormatX8R8G8B8);
    ASSERT_EQ(player.StartVideoAtTextureSize(0, &texture), 0);
    EXPECT_TRUE(player.HasSound(0));
    EXPECT_EQ(player.UpdateFullFrame(0, nullptr, &texture, false), 0);
    // An RMS above 3000 on the second channel over 2048 samples shows that the stereo track plays
    // on both sides.
    EXPECT_GT(wavefixtures::ChannelRms(Render(2048), 1), 3000.0);
}

}

namespace {

TEST_F(AVIPlayerTest, WithSoundDisabledAMoviePlaysSilentOnTheClock)
{
    system = std::make_unique<SoundSystem>();
    // With false as its first argument the system starts with sound off, so the movie's track is
    // not played and HasSound reports false.
    ASSERT_EQ(system->Create(false, 14, 2, Rate, "GameData/Audio"), 0);
    AVIPlayer player;
    ASSERT_EQ(player.Open(Movie(Codecs[0], true).c_str(), system.get(), nullptr), 0);
    FakeBitmap texture(64, 48, FormatX8R8G8B8);
    ASSERT_EQ(player.StartVideoAtTextureSize(0, &texture), 0);
    EXPECT_FALSE(player.HasSound(0));
    EXPECT_EQ(player.AdvanceFrame(0, 0, &texture, 0, 0, 64, 48, false), 0);
    // 420 ms falls in frame 4 (400 to 499 ms), which is checked with a tolerance of 0.
    EXPECT_EQ(player.AdvanceFrame(0, 420, &texture, 0, 0, 64, 48, false), 0);
    ExpectFrame(texture, 4, 0, "silent");
}

}
