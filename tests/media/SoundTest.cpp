/*
 * Tests the sound objects by playing them through a fixture-owned system, rendering the mix into
 * sample buffers and measuring each channel's RMS or zero crossings. Positional (Sound3D), flat
 * (Sound2D) and streamed (SoundStream) sounds each go through Create on the system and then Play,
 * which returns a handle that later setters and queries take. The tests check panning and
 * distance, the volume and loop sentinels, play handles that go stale when their voice is reused,
 * and decoded file images shared by reference count among sounds of one system. They also cover
 * pause, resume and stop, missing or corrupt files with their log lines, and files read from
 * inside an archive.
 */
#include "tests/media/SoundFixture.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "engine/filesystem/PackFile.h"
#include "media/Sound2D.h"
#include "media/Sound3D.h"
#include "media/SoundStream.h"
#include "platform/audio/Voice.h"
#include "tools/demodata/writers/ZipWriter.h"

namespace {

using wavefixtures::ChannelRms;

// Each test starts with an open 3D provider and a listener at the origin facing +z with +y up, so
// +x lands in the right channel.
class SoundTest : public SoundFixture {
protected:
    // The order matters: the base fixture must set up before Start creates the system, and the
    // listener can only be placed once Open3D has run.
    void SetUp() override
    {
        SoundFixture::SetUp();
        Start();
        Open3D();
        system->SetListenerPosition(0.0f, 0.0f, 0.0f);
        system->SetListenerOrientation(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    }
};

TEST_F(SoundTest, APositionalSoundToTheRightIsLouderInTheRightChannel)
{
    Sound3D sound;
    ASSERT_EQ(sound.Create(system.get(), "fixtures/stereo.wav"), 0);
    sound.SetPosition(5.0f, 0.0f, 0.0f, Sound::NoPlay);
    const int handle = sound.Play(1.0f, 0);
    // A valid handle is at least the pool size, so small values such as 0 never name a play.
    ASSERT_GE(handle, system->Get3DSampleCount());
    auto out = Render(4096);
    // The +1.0 keeps the check from passing when both channels are near silence.
    EXPECT_GT(ChannelRms(out, 1), 2.0 * ChannelRms(out, 0) + 1.0);
    // Moving the play moves what is heard.
    sound.SetPosition(-5.0f, 0.0f, 0.0f, handle);
    // This block is discarded so that the measured block starts after the move has taken hold.
    Render(1024);
    out = Render(4096);
    EXPECT_GT(ChannelRms(out, 0), 2.0 * ChannelRms(out, 1) + 1.0);
    // The move changed the running play; it did not start a second one.
    EXPECT_EQ(system->GetActive3DSampleCount(), 1);
}

TEST_F(SoundTest, DistanceSoftensAPositionalSound)
{
    Sound3D sound;
    ASSERT_EQ(sound.Create(system.get(), "fixtures/tone.wav"), 0);
    sound.SetDistances(200.0f, 1.0f, Sound::NoPlay);
    sound.SetPosition(0.0f, 0.0f, 1.0f, Sound::NoPlay);
    const int handle = sound.Play(1.0f, 0);
    const double near = ChannelRms(Render(4096), 0);
    sound.SetPosition(0.0f, 0.0f, 8.0f, handle);
    Render(1024);
    const double far = ChannelRms(Render(4096), 0);
    // Moving from 1 to 8 units should cut the RMS to 1/8, which is inverse-distance falloff, with
    // a tolerance of 0.03.
    EXPECT_NEAR(far / near, 1.0 / 8.0, 0.03);
}

TEST_F(SoundTest, SetPositionWithoutAPlayOnlyMovesLaterPlays)
{
    Sound3D sound;
    ASSERT_EQ(sound.Create(system.get(), "fixtures/tone.wav"), 0);
    sound.SetPosition(5.0f, 0.0f, 0.0f, Sound::NoPlay);
    sound.Play(1.0f, 0);
    // NoPlay changes only the stored position, so the running play stays on the right while the
    // field records -5.
    sound.SetPosition(-5.0f, 0.0f, 0.0f, Sound::NoPlay);
    Render(1024);
    const auto out = Render(4096);
    EXPECT_GT(ChannelRms(out, 1), 2.0 * ChannelRms(out, 0));
    EXPECT_EQ(sound.position, Vector3(-5.0f, 0.0f, 0.0f));
}

TEST_F(SoundTest, PlaySentinelsKeepOrReplaceTheStoredValues)
{
    Sound2D sound;
    ASSERT_EQ(sound.Create(system.get(), "fixtures/short.wav"), 0);
    EXPECT_EQ(sound.playbackRate, Rate);
    // A loop count of 0 means endless, as the RMS check below confirms.
    const int first = sound.Play(0.5f, 0);
    EXPECT_EQ(sound.volume, 0.5f);
    EXPECT_EQ(sound.loopCount, 0);
    sound.Stop(first);
    // The Keep sentinels reuse the values stored by the previous Play, so this second play is also
    // at volume 0.5 and endless.
    const int second = sound.Play(Sound::KeepVolume, Sound::KeepLoops);
    EXPECT_EQ(sound.volume, 0.5f);
    EXPECT_EQ(sound.loopCount, 0);
    // Endless: still playing long after the 50 ms file ended.
    Render(Rate / 2);
    EXPECT_TRUE(sound.IsPlaying(second));
    // 0.5 × 12000 / √2 × √0.5 works out to about 3000, with a tolerance of 900; 12000 / √2 is the
    // RMS of a sine whose peak is 12000.
    EXPECT_NEAR(ChannelRms(Render(2048), 0), 0.5 * 12000 / std::sqrt(2.0) * std::sqrt(0.5), 900.0);
}

TEST_F(SoundTest, AllTwoDVoicesBusyFailsQuietly)
{
    Sound2D sound;
    ASSERT_EQ(sound.Create(system.get(), "fixtures/tone.wav"), 0);
    // Fourteen plays fill the 2D pool; every handle is at least 14, the pool size.
    for (int i = 0; i < 14; ++i)
        ASSERT_GE(sound.Play(1.0f, 0), 14);
    const std::size_t lines = LogLines().size();
    EXPECT_EQ(sound.Play(), -1);
    // The log length is unchanged, which shows that running out of voices writes no log line.
    EXPECT_EQ(LogLines().size(), lines);
    EXPECT_EQ(system->GetActive2DSampleCount(), 14);
}

TEST_F(SoundTest, AHandleNamesItsVoiceOnlyUntilTheVoicePlaysAgain)
{
    system.reset();
    // A pool with a single voice forces every play onto voice 0, so the handles differ only by
    // that voice's counter.
    Start(1, 0);
    Sound2D sound;
    ASSERT_EQ(sound.Create(system.get(), "fixtures/short.wav"), 0);
    const int first = sound.Play();
    EXPECT_EQ(first, 1); // voice 0's counter 0 plus the pool size 1
    EXPECT_TRUE(sound.IsPlaying(first));
    // Rate / 10 samples is 100 ms, which is longer than the 50 ms file, so the unlooped first play
    // has ended.
    Render(Rate / 10);
    EXPECT_FALSE(sound.IsPlaying(first));
    const int second = sound.Play(1.0f, 0);
    EXPECT_EQ(second, 2);
    // Stopping the stale first handle must not touch the new play on the same voice.
    sound.Stop(first);
    EXPECT_TRUE(sound.IsPlaying(second));
    for (int never : {-1, 0, Sound::NoPlay})
        EXPECT_FALSE(sound.IsPlaying(never));
    sound.Stop(second);
    EXPECT_FALSE(sound.IsPlaying(second));
}

TEST_F(SoundTest, HandleCountersWrapInsteadOfOverflowing)
{
    Sound2D sound;
    ASSERT_EQ(sound.Create(system.get(), "fixtures/tone.wav"), 0);
    // Puts voice 0's counter just below INT_MAX, so that the next play forces the counter to wrap.
    system->Get2DSample(0)->userData[0] = INT_MAX - 5;
    const int handle = sound.Play(1.0f, 0);
    EXPECT_GT(handle, 0);
    // After the wrap the handle is still positive and still names voice 0, since it is 0 modulo
    // the pool of 14.
    EXPECT_EQ(handle % 14, 0);
    EXPECT_TRUE(sound.IsPlaying(handle));
}

TEST_F(SoundTest, SameFileSharesOneImageUntilTheLastOwnerGoes)
{
    auto a = std::make_unique<Sound3D>();
    auto b = std::make_unique<Sound3D>();
    Sound2D flat;
    ASSERT_EQ(a->Create(system.get(), "fixtures/tone.wav"), 0);
    ASSERT_EQ(b->Create(system.get(), "fixtures/tone.wav"), 0);
    ASSERT_EQ(flat.Create(system.get(), "fixtures/tone.wav"), 0);
    EXPECT_EQ(a->GetFileData(), b->GetFileData());
    // The pointers are cast to void* because the 2D and 3D image types differ; the same file still
    // gives separate 2D and 3D images.
    EXPECT_NE(static_cast<const void*>(a->GetFileData()), static_cast<const void*>(flat.GetFileData()));
    EXPECT_EQ(a->GetFileData()->referenceCount, 2);
    Sound3D other;
    ASSERT_EQ(other.Create(system.get(), "fixtures/short.wav"), 0);
    EXPECT_NE(other.GetFileData(), a->GetFileData()) << "another name, another image";
    EXPECT_EQ(other.GetFileData()->referenceCount, 1);
    const int handleA = a->Play(1.0f, 0);
    a.reset();
    EXPECT_FALSE(b->IsPlaying(handleA)); // destroying an object ends its plays
    // Destroying a sharer releases its reference without freeing the image that b still uses.
    EXPECT_EQ(b->GetFileData()->referenceCount, 1);
    const int handleB = b->Play(1.0f, 0);
    EXPECT_TRUE(b->IsPlaying(handleB));
    EXPECT_GT(ChannelRms(Render(2048), 0), 500.0);
    b.reset();
    Sound3D again;
    ASSERT_EQ(again.Create(system.get(), "fixtures/tone.wav"), 0);
    // Once the last owner was gone the image was freed, so this Create decodes afresh with a count
    // of 1.
    EXPECT_EQ(again.GetFileData()->referenceCount, 1);
}

// A file's image is found by the system that decoded it, for its own driver: a sound that outlives
// its system lets the image go without reaching it, and a new system's sounds decode afresh and
// share among themselves again.
TEST_F(SoundTest, AnImageIsSharedWithinItsSystemOnly)
{
    auto survivor = std::make_unique<Sound3D>();
    ASSERT_EQ(survivor->Create(system.get(), "fixtures/tone.wav"), 0);
    const SoundFileData* old = survivor->GetFileData();
    // Destroying the system while survivor still holds an image; survivor.reset() further down
    // must let it go without the system.
    system.reset();
    Start();
    Open3D();
    Sound3D fresh;
    ASSERT_EQ(fresh.Create(system.get(), "fixtures/tone.wav"), 0);
    EXPECT_NE(fresh.GetFileData(), old);
    EXPECT_EQ(fresh.GetFileData()->referenceCount, 1);
    survivor.reset();
    Sound3D second;
    ASSERT_EQ(second.Create(system.get(), "fixtures/tone.wav"), 0);
    EXPECT_EQ(second.GetFileData(), fresh.GetFileData());
    EXPECT_EQ(fresh.GetFileData()->referenceCount, 2);
    const int handle = second.Play(1.0f, 0);
    EXPECT_TRUE(second.IsPlaying(handle));
    EXPECT_GT(ChannelRms(Render(2048), 0), 500.0);
}

// The sound list holds exactly the live sounds whatever order they go in, and a new sound still
// finds the image a survivor holds.
TEST_F(SoundTest, TheSoundListKeepsTheLiveSoundsWhateverOrderTheyGoIn)
{
    // The order {2, 2, 3} destroys one sound twice, and {1, 0} leaves two sounds alive.
    const std::vector<std::vector<int>> orders = {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 0}, {2, 2, 3}};
    for (const std::vector<int>& order : orders) {
        std::vector<std::unique_ptr<Sound3D>> sounds;
        for (const char* file : {"fixtures/tone.wav", "fixtures/short.wav", "fixtures/tone.wav", "fixtures/short.wav"}) {
            sounds.push_back(std::make_unique<Sound3D>());
            ASSERT_EQ(sounds.back()->Create(system.get(), file), 0);
        }
        for (const int gone : order) {
            sounds[static_cast<std::size_t>(gone)]->Destroy(); // twice for one of them: the second does nothing
            // A sound counts as live while it still holds file data; both lists are sorted so that
            // only membership is compared.
            std::vector<const Sound*> live, listed(system->GetSoundList().begin(), system->GetSoundList().end());
            for (const std::unique_ptr<Sound3D>& sound : sounds)
                if (sound->GetFileData())
                    live.push_back(sound.get());
            std::sort(live.begin(), live.end());
            std::sort(listed.begin(), listed.end());
            EXPECT_EQ(listed, live) << "after removing " << gone;
        }
        Sound3D again;
        ASSERT_EQ(again.Create(system.get(), "fixtures/tone.wav"), 0);
        // The first tone.wav sound still alive, if any, should be the one whose image the new
        // sound shares.
        const Sound3D* survivor = sounds[0]->GetFileData() ? sounds[0].get() : sounds[2]->GetFileData() ? sounds[2].get() : nullptr;
        if (survivor) {
            EXPECT_EQ(again.GetFileData(), survivor->GetFileData());
        } else {
            EXPECT_EQ(again.GetFileData()->referenceCount, 1);
        }
    }
}

TEST_F(SoundTest, SettersChangeAPlayingSound)
{
    Sound3D sound;
    ASSERT_EQ(sound.Create(system.get(), "fixtures/tone.wav"), 0);
    sound.SetPosition(0.0f, 0.0f, 1.0f, Sound::NoPlay);
    const int handle = sound.Play(1.0f, 0);
    const auto before = Render(4096);
    sound.SetVolume(0.5f, handle);
    // Doubling the rate of the running play should double the zero crossings measured below.
    sound.SetPlaybackRate(Rate * 2, handle);
    Render(1024);
    const auto after = Render(4096);
    EXPECT_NEAR(ChannelRms(after, 0) / ChannelRms(before, 0), 0.5, 0.08);
    EXPECT_NEAR(static_cast<double>(wavefixtures::ZeroCrossings(after, 0)) / wavefixtures::ZeroCrossings(before, 0), 2.0, 0.15);
    // With the loop count set to 1, the one-second render below lets the play finish.
    sound.SetLoopCount(1, handle);
    Render(Rate);
    EXPECT_FALSE(sound.IsPlaying(handle));
    EXPECT_EQ(sound.loopCount, 1);
    // The setters given a handle also update the stored fields.
    EXPECT_EQ(sound.playbackRate, Rate * 2);
}

TEST_F(SoundTest, PauseResumeAndStopEverything)
{
    Sound2D flat;
    Sound3D placed;
    SoundStream music;
    ASSERT_EQ(flat.Create(system.get(), "fixtures/tone.wav"), 0);
    ASSERT_EQ(placed.Create(system.get(), "fixtures/tone.wav"), 0);
    ASSERT_EQ(music.Create(system.get(), "fixtures/stereo.wav"), 0);
    const int h2 = flat.Play(1.0f, 0);
    const int h3 = placed.Play(1.0f, 0);
    music.SetLoopCount(0);
    music.Play();
    system->PauseAll();
    // After PauseAll the 3D play reports stopped rather than playing, and the 2D play stops
    // reporting that it is playing.
    EXPECT_TRUE(placed.IsStopped(h3));
    EXPECT_FALSE(flat.IsPlaying(h2));
    EXPECT_TRUE(music.IsPaused());
    // A paused voice is not free for a new play.
    Sound3D other;
    ASSERT_EQ(other.Create(system.get(), "fixtures/short.wav"), 0);
    EXPECT_NE(other.Play() % 64, h3 % 64);
    Render(512);
    system->ResumeAll();
    EXPECT_TRUE(flat.IsPlaying(h2));
    EXPECT_TRUE(placed.IsPlaying(h3));
    EXPECT_FALSE(music.IsPaused());
    // Unlike a pause, StopAll leaves IsStopped false, while the stream still reports that it is
    // paused.
    system->StopAll();
    EXPECT_FALSE(flat.IsPlaying(h2));
    EXPECT_FALSE(placed.IsPlaying(h3));
    EXPECT_FALSE(placed.IsStopped(h3));
    EXPECT_TRUE(music.IsPaused());
}

TEST_F(SoundTest, StreamsPlayMusic)
{
    SoundStream music;
    ASSERT_EQ(music.Create(system.get(), "fixtures/stereo.wav"), 0);
    EXPECT_STREQ(music.GetFileName(), "fixtures/stereo.wav");
    music.SetVolume(0.5f);
    // A loop count of 1 plays the file once, so the output falls silent after the file has played
    // through at half speed.
    music.SetLoopCount(1);
    music.SetPlaybackRate(Rate / 2);
    music.Play();
    const auto out = Render(4096);
    EXPECT_NEAR(ChannelRms(out, 0), ChannelRms(out, 1), 50.0);
    EXPECT_GT(ChannelRms(out, 0), 500.0);
    // One second of sound at half speed lasts two.
    Render(Rate);
    EXPECT_FALSE(music.IsPaused());
    EXPECT_GT(ChannelRms(Render(1024), 0), 500.0);
    Render(Rate);
    // More than two seconds have passed, so the stream has ended and the output is near silence.
    EXPECT_LT(ChannelRms(Render(1024), 0), 1.0);
}

TEST_F(SoundTest, ImaAdpcmFilesPlay)
{
    Sound2D sound;
    ASSERT_EQ(sound.Create(system.get(), "fixtures/adpcm.wav"), 0);
    ASSERT_GE(sound.Play(), 0);
    EXPECT_GT(ChannelRms(Render(2048), 0), 500.0);
}

TEST_F(SoundTest, MissingAndCorruptFilesFailWithTheirLogLines)
{
    Sound2D missing2D;
    Sound3D missing3D;
    SoundStream missingStream;
    EXPECT_EQ(missing2D.Create(system.get(), "fixtures/none.wav"), -1);
    EXPECT_EQ(missing3D.Create(system.get(), "fixtures/none.wav"), -1);
    EXPECT_EQ(missingStream.Create(system.get(), "fixtures/none.wav"), -1);
    EXPECT_TRUE(LogHas("ERROR: Sound2D::Create - File not found. (fixtures/none.wav)"));
    EXPECT_TRUE(LogHas("ERROR: Sound3D::Create - File not found. (fixtures/none.wav)"));
    EXPECT_TRUE(LogHas("ERROR: SoundStream::Create - File not found. (fixtures/none.wav)"));
    EXPECT_STREQ(missing2D.GetErrorText(), "ERROR: Sound2D::Create - File not found. (fixtures/none.wav)");
    // Play on a sound whose Create failed returns -1.
    EXPECT_EQ(missing2D.Play(), -1);
    EXPECT_EQ(missing3D.Play(), -1);

    Sound2D corrupt2D;
    Sound3D corrupt3D;
    SoundStream corruptStream;
    // A corrupt file passes Create for 2D and 3D sounds and fails only at Play, while a stream
    // rejects it at Create.
    ASSERT_EQ(corrupt2D.Create(system.get(), "fixtures/garbage.wav"), 0);
    ASSERT_EQ(corrupt3D.Create(system.get(), "fixtures/garbage.wav"), 0);
    EXPECT_EQ(corrupt2D.Play(), -1);
    EXPECT_EQ(corrupt3D.Play(), -1);
    EXPECT_EQ(corruptStream.Create(system.get(), "fixtures/garbage.wav"), -1);
    EXPECT_TRUE(LogHas("ERROR: Sound2D::Play - No decoder available for file type"));
    EXPECT_TRUE(LogHas("ERROR: Sound3D::Play - Not a RIFF WAVE file."));
    EXPECT_TRUE(LogHas("ERROR: SoundStream::Create - Not a RIFF WAVE file. (fixtures/garbage.wav)"));
}

TEST_F(SoundTest, NoThreeDVoicesWithoutAProvider)
{
    system->Close3DProvider();
    Sound3D sound;
    ASSERT_EQ(sound.Create(system.get(), "fixtures/tone.wav"), 0);
    EXPECT_EQ(sound.Play(), -1);
    // With no provider, the active 3D count is -1 rather than 0.
    EXPECT_EQ(system->GetActive3DSampleCount(), -1);
}

}

namespace {

TEST_F(SoundTest, ASoundInsideAnArchivePlaysLikeALooseOne)
{
    // Starts from no open archives and registers ".qa" as the archive extension, so that Packed.qa
    // is searched under the path Packed/.
    PackFileCloseArchives();
    ASSERT_EQ(PackFileSetArchiveExtension(".qa"), 1);
    ZipWriter zip;
    // The mono entry is deflated and the stereo entry is stored, so both ways of reading from the
    // archive are exercised.
    zip.Add("archived.wav", wavefixtures::Pcm16(wavefixtures::Tone(440.0, Rate, Rate), Rate, 1), ZipWriter::Method::Deflated);
    zip.Add("music.wav", wavefixtures::Pcm16(wavefixtures::Tone(440.0, Rate, Rate, 2), Rate, 2), ZipWriter::Method::Stored);
    wavefixtures::WriteFile("Packed.qa", zip.Finish());
    // Removing any loose Packed directory makes the lookups below resolve only through the
    // archive.
    std::filesystem::remove_all("Packed");

    Sound2D flat;
    Sound3D placed;
    SoundStream music;
    EXPECT_EQ(flat.Create(system.get(), "Packed/archived.wav"), 0) << flat.GetErrorText();
    // A backslash and a change of case should still find the same archived file.
    EXPECT_EQ(placed.Create(system.get(), "packed\\ARCHIVED.wav"), 0) << placed.GetErrorText();
    EXPECT_EQ(music.Create(system.get(), "Packed/music.wav"), 0) << music.GetErrorText();
    // The 44-byte WAV header plus one second of 16-bit mono (2 bytes per sample) gives 44 + 2 ×
    // Rate bytes.
    EXPECT_EQ(flat.GetFileData()->size, static_cast<std::int32_t>(44 + 2 * Rate));
    const int handle = flat.Play();
    EXPECT_TRUE(flat.IsPlaying(handle));
    EXPECT_GT(ChannelRms(Render(2048), 0), 1000.0);
    // The archive is closed again so that later tests start without it.
    PackFileCloseArchives();
}

}
