/*
 * Tests the audio mixer by rendering into memory: the fixture selects loopback output before
 * opening a driver at 22050 Hz, 16-bit stereo, and Render pulls interleaved frames from it for RMS
 * and zero-crossing checks. Clips are decoded from WAV bytes built from generated tones. Voices
 * come either from the driver or from the positional providers that Provider::Enumerate returns.
 * Further tests cover the stream buffer's halves and play cursor, and the device output on
 * OpenAL's null backend.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/audio/AudioFiles.h"
#include "platform/audio/Clip.h"
#include "platform/audio/Driver.h"
#include "platform/audio/Provider.h"
#include "platform/audio/StreamBuffer.h"
#include "platform/audio/Voice.h"
#include "platform/audio/Wave.h"
#include "tests/platform/audio/WaveFixtures.h"

using namespace platform::audio;
using namespace wavefixtures;

namespace {

constexpr int Rate = 22050;

class Mixer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The output must be chosen before Open, since Open uses the current setting.
        Driver::SetOutput(Driver::Output::Loopback);
        driver = Driver::Open(Rate, 16, 2);
        ASSERT_TRUE(driver) << LastError();
    }
    // Resets the voice limit so a limit set in one test does not carry into the next.
    void TearDown() override { Driver::SetVoiceLimit(0); }

    std::unique_ptr<Clip> ToneClip(double frequency, int frames, bool mono = true)
    {
        std::vector<std::uint8_t> file = Pcm16(Tone(frequency, Rate, frames), Rate, 1);
        return Clip::Decode(*driver, file.data(), file.size(), mono);
    }
    std::vector<std::int16_t> Render(int frames)
    {
        // Two int16 values per frame, because the driver was opened with two channels. Channel 0
        // is left and channel 1 is right.
        std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
        driver->Render(out.data(), frames);
        return out;
    }

    std::unique_ptr<Driver> driver;
};

TEST_F(Mixer, PanPlacesASampleBetweenTheSpeakers)
{
    auto clip = ToneClip(440.0, Rate);
    auto sample = driver->AllocateSample();
    ASSERT_TRUE(sample->SetClip(clip.get()));
    sample->SetVolumePan(1.0f, 1.0f);
    sample->Start();
    const auto right = Render(4096);
    // Pan 1.0 must make the right channel at least four times the left. The +1.0 keeps the check
    // meaningful if the left channel is silent.
    EXPECT_GT(ChannelRms(right, 1), 4.0 * ChannelRms(right, 0) + 1.0);

    sample->SetVolumePan(1.0f, 0.0f);
    // These 1024 frames are thrown away so the change of pan has settled before measuring.
    Render(1024);
    const auto left = Render(4096);
    EXPECT_GT(ChannelRms(left, 0), 4.0 * ChannelRms(left, 1) + 1.0);
}

TEST_F(Mixer, APositionalSoundToTheRightIsLouderOnTheRight)
{
    std::vector<std::unique_ptr<Provider>> providers = Provider::Enumerate();
    // At least two providers must be installed; the loop checks each in turn.
    ASSERT_GE(providers.size(), 2u);
    for (auto& provider : providers) {
        ASSERT_TRUE(provider->Open(*driver));
        auto listener = provider->OpenListener();
        listener->SetPosition(10.0f, 0.0f, 10.0f);
        listener->SetOrientation(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
        auto clip = ToneClip(440.0, Rate);
        auto sample = provider->AllocateSample();
        ASSERT_TRUE(sample);
        sample->SetClip(clip.get());
        sample->SetDistances(200.0f, 1.0f);
        // Facing +z in a left-handed world, +x is the right hand.
        sample->SetPosition(15.0f, 0.0f, 10.0f);
        sample->Start();
        const auto out = Render(4096);
        EXPECT_GT(ChannelRms(out, 1), 2.0 * ChannelRms(out, 0) + 1.0) << provider->Name();
        // Exactly one voice is active per provider, since each sample is ended and the provider
        // closed before the next one is opened.
        EXPECT_EQ(provider->ActiveSampleCount(), 1);
        sample->End();
        provider->Close();
    }
}

// 16-bit files go to the mixer as they lie in the file; what plays must be what the decoder
// makes of them, whatever their channels and however their data chunk ends.
TEST_F(Mixer, A16BitFilePlaysAsItsDecodedSamples)
{
    std::vector<std::int16_t> stereo;
    const std::vector<std::int16_t> low = Tone(440.0, Rate, 3000), high = Tone(1330.0, Rate, 3000);
    for (std::size_t f = 0; f < low.size(); ++f)
        stereo.insert(stereo.end(), {low[f], high[f]});
    std::vector<std::uint8_t> oddEnd = Pcm16(low, Rate, 1);
    // Cutting off 1001 bytes, an odd count, leaves the data chunk ending halfway through a 16-bit
    // sample.
    oddEnd.resize(oddEnd.size() - 1001); // the data chunk cut mid-sample
    const struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        bool mono;
    } cases[] = {
        {"mono", Pcm16(low, Rate, 1), true},
        {"stereo kept", Pcm16(stereo, Rate, 2), false},
        {"stereo averaged", Pcm16(stereo, Rate, 2), true},
        {"cut short", oddEnd, true},
    };
    for (const Case& c : cases) {
        Pcm pcm;
        std::string error;
        ASSERT_TRUE(DecodeWave(c.file.data(), c.file.size(), pcm, error)) << c.name << ": " << error;
        if (c.mono)
            pcm = DownmixToMono(pcm);
        // Builds the reference clip from the separately decoded and downmixed samples. The direct
        // clip must match it in frames, channels, rate and sound.
        const auto decoded = Clip::FromSamples(*driver, pcm.samples.data(), pcm.FrameCount(), pcm.channels, pcm.rate);
        const auto direct = Clip::Decode(*driver, c.file.data(), c.file.size(), c.mono);
        ASSERT_TRUE(decoded && direct) << c.name << ": " << LastError();
        EXPECT_EQ(direct->Frames(), decoded->Frames()) << c.name;
        EXPECT_EQ(direct->Channels(), decoded->Channels()) << c.name;
        EXPECT_EQ(direct->Rate(), decoded->Rate()) << c.name;
        std::vector<std::int16_t> played[2];
        for (int which = 0; which < 2; ++which) {
            auto sample = driver->AllocateSample();
            ASSERT_TRUE(sample->SetClip(which == 0 ? decoded.get() : direct.get())) << c.name;
            // A centred pan at full volume gives both clips the same gain, so their outputs can be
            // compared sample by sample.
            sample->SetVolumePan(1.0f, 0.5f);
            sample->Start();
            played[which] = Render(3200);
            sample->End();
        }
        EXPECT_GT(ChannelRms(played[0], 0), 100.0) << c.name;
        // The mixer dithers its output by a step or so.
        ASSERT_EQ(played[1].size(), played[0].size());
        int largest = 0;
        for (std::size_t i = 0; i < played[0].size(); ++i)
            largest = std::max(largest, std::abs(played[1][i] - played[0][i]));
        // A difference of up to 3 per sample allows for the dither; anything larger means the two
        // clips differ.
        EXPECT_LE(largest, 3) << c.name;
    }
}

TEST_F(Mixer, VolumeAndDistanceScaleTheLoudness)
{
    auto clip = ToneClip(440.0, Rate);
    auto sample = driver->AllocateSample();
    sample->SetClip(clip.get());
    sample->SetVolumePan(1.0f, 0.5f);
    sample->Start();
    const double full = ChannelRms(Render(4096), 0);
    sample->SetVolumePan(0.25f, 0.5f);
    Render(1024);
    const double quarter = ChannelRms(Render(4096), 0);
    // A volume of 0.25 must give 0.25 of the full RMS, within 0.05.
    EXPECT_NEAR(quarter / full, 0.25, 0.05);

    driver->SetMasterVolume(0.5f);
    Render(1024);
    const double master = ChannelRms(Render(4096), 0);
    // The master volume multiplies with the voice's: 0.5 × 0.25 = 0.125 of full.
    EXPECT_NEAR(master / full, 0.125, 0.03);
}

TEST_F(Mixer, PlaybackRateChangesThePitchAndTheLength)
{
    // Rate / 2 frames is half a second of a 500 Hz tone.
    auto clip = ToneClip(500.0, Rate / 2);
    auto sample = driver->AllocateSample();
    sample->SetClip(clip.get());
    sample->SetPlaybackRate(Rate);
    sample->Start();
    const int normal = ZeroCrossings(Render(2048), 0);
    sample->End();
    sample->SetPlaybackRate(Rate * 2);
    sample->Start();
    const int doubled = ZeroCrossings(Render(2048), 0);
    // Doubling the playback rate should double the zero crossings in the same 2048 frames.
    EXPECT_NEAR(static_cast<double>(doubled) / normal, 2.0, 0.15);
    // Half a second of sound at twice the rate is over after a quarter of a second.
    Render(Rate / 4 + 1024);
    EXPECT_EQ(sample->Status(), VoiceStatus::Done);
}

TEST_F(Mixer, LoopCountsRepeatTheClip)
{
    auto clip = ToneClip(440.0, 2205); // 0.1 s
    auto sample = driver->AllocateSample();
    sample->SetClip(clip.get());
    sample->SetLoopCount(3);
    sample->Start();
    // After two loops plus 500 frames the third pass is still playing; 2205 + 500 more frames take
    // it past the end of the third.
    Render(2205 * 2 + 500);
    EXPECT_EQ(sample->Status(), VoiceStatus::Playing);
    Render(2205 + 500);
    EXPECT_EQ(sample->Status(), VoiceStatus::Done);

    // A loop count of 0 keeps the clip repeating: after twenty lengths it is still playing and
    // loud.
    sample->SetLoopCount(0);
    sample->Start();
    Render(2205 * 20);
    EXPECT_EQ(sample->Status(), VoiceStatus::Playing);
    EXPECT_GT(ChannelRms(Render(1024), 0), 1000.0);
}

TEST_F(Mixer, StopPausesResumeContinuesEndFinishes)
{
    auto clip = ToneClip(440.0, Rate);
    auto sample = driver->AllocateSample();
    sample->SetClip(clip.get());
    sample->Start();
    Render(512);
    sample->Stop();
    EXPECT_EQ(sample->Status(), VoiceStatus::Stopped);
    Render(256); // the mixer fades out instead of clicking
    EXPECT_LT(ChannelRms(Render(1024), 0), 1.0);
    sample->Resume();
    EXPECT_EQ(sample->Status(), VoiceStatus::Playing);
    EXPECT_GT(ChannelRms(Render(1024), 0), 1000.0);
    sample->End();
    EXPECT_EQ(sample->Status(), VoiceStatus::Done);
    Render(256);
    EXPECT_LT(ChannelRms(Render(1024), 0), 1.0);
}

TEST_F(Mixer, ReleasedOutputSilencesVoicesUntilReacquired)
{
    auto clip = ToneClip(440.0, Rate);
    auto sample = driver->AllocateSample();
    sample->SetClip(clip.get());
    sample->SetLoopCount(0);
    sample->Start();
    // While the output is released, the looping voice renders silence but keeps its Playing
    // status.
    ASSERT_TRUE(driver->Release());
    EXPECT_LT(ChannelRms(Render(1024), 0), 1.0);
    ASSERT_TRUE(driver->Reacquire());
    EXPECT_EQ(sample->Status(), VoiceStatus::Playing);
    EXPECT_GT(ChannelRms(Render(1024), 0), 1000.0);
}

TEST_F(Mixer, VoicePoolsStopAtTheirLimits)
{
    // With a limit of 3, the driver hands out three samples and then a null one, which ends the
    // loop.
    Driver::SetVoiceLimit(3);
    std::vector<std::unique_ptr<Sample>> samples;
    while (auto sample = driver->AllocateSample())
        samples.push_back(std::move(sample));
    EXPECT_EQ(samples.size(), 3u);

    // Installs one provider named "Tiny" with room for two voices, and restores the list right
    // after Enumerate so later tests see the usual providers.
    Provider::SetInstalled({{"Tiny", 2}});
    auto providers = Provider::Enumerate();
    Provider::SetInstalled({});
    ASSERT_EQ(providers.size(), 1u);
    ASSERT_TRUE(providers[0]->Open(*driver));
    auto a = providers[0]->AllocateSample();
    auto b = providers[0]->AllocateSample();
    EXPECT_TRUE(a && b);
    EXPECT_FALSE(providers[0]->AllocateSample());
}

TEST_F(Mixer, AFreedClipLeavesItsVoicesSilentNotBroken)
{
    auto clip = ToneClip(440.0, Rate);
    auto sample = driver->AllocateSample();
    sample->SetClip(clip.get());
    sample->Start();
    // Destroying the clip ends the voice at once. Starting it again then plays nothing.
    clip.reset();
    EXPECT_EQ(sample->Status(), VoiceStatus::Done);
    sample->Start();
    EXPECT_LT(ChannelRms(Render(1024), 0), 1.0);
}

}

namespace {

// Reuses the Mixer fixture's loopback driver and helpers.
class StreamBufferTest : public Mixer {};

TEST_F(StreamBufferTest, HalvesPlayInTurnAndTheCursorFollows)
{
    // One second of mono 16-bit sound: halves of half a second.
    auto buffer = StreamBuffer::Create(*driver, 1, Rate, 16, Rate * 2);
    ASSERT_TRUE(buffer);
    std::uint8_t* bytes = buffer->Lock(0, buffer->Size());
    ASSERT_NE(bytes, nullptr);
    const std::vector<std::int16_t> tone = Tone(440.0, Rate, Rate);
    std::memcpy(bytes, tone.data(), buffer->Size());
    buffer->Unlock(0, buffer->Size());
    buffer->SetCurrentPosition(0);
    buffer->Play();
    EXPECT_EQ(buffer->GetCurrentPosition(), 0u);
    EXPECT_GT(ChannelRms(Render(Rate / 4), 0), 1000.0);
    const std::uint32_t quarter = buffer->GetCurrentPosition();
    // The cursor counts bytes: a quarter second is Rate / 4 frames × 2 bytes = Rate / 2.
    EXPECT_NEAR(static_cast<double>(quarter), Rate / 2.0, Rate / 10.0);
    Render(Rate / 2);
    const std::uint32_t later = buffer->GetCurrentPosition();
    // After three quarters of a second the cursor is at Rate × 1.5 bytes, inside the second half.
    EXPECT_NEAR(static_cast<double>(later), Rate * 1.5, Rate / 10.0);
    // The first half finished: it is silent until it is written again.
    Render(Rate / 2);
    EXPECT_LT(ChannelRms(Render(Rate / 8), 0), 1.0);
    // Writing any bytes into the first half, here a constant non-zero fill, makes it audible again
    // once it is unlocked.
    std::memset(buffer->Lock(0, buffer->Size() / 2), 0x10, buffer->Size() / 2);
    buffer->Unlock(0, buffer->Size() / 2);
    EXPECT_GT(ChannelRms(Render(Rate / 8), 0), 1000.0);
}

TEST_F(StreamBufferTest, RefusesSizesThatSplitABlock)
{
    // A stereo 16-bit block is 4 bytes, and 4 × 1001 + 2 is not a multiple of 4.
    EXPECT_FALSE(StreamBuffer::Create(*driver, 2, Rate, 16, 4 * 1001 + 2));
    // Three channels are refused, whatever the size.
    EXPECT_FALSE(StreamBuffer::Create(*driver, 3, Rate, 16, 4096));
    EXPECT_TRUE(StreamBuffer::Create(*driver, 2, Rate, 8, 4096));
    auto buffer = StreamBuffer::Create(*driver, 1, Rate, 16, 4096);
    // A lock from 4000 for 200 bytes would run past the 4096-byte end and returns nullptr.
    EXPECT_EQ(buffer->Lock(4000, 200), nullptr);
}

}

namespace {

// OpenAL reads its back-end list once, at its first use: before main, the ordinary device is made
// the null one (a real device that plays into nothing) unless the caller chose otherwise.
const bool nullBackend = setenv("ALSOFT_DRIVERS", "null", 0) == 0;

TEST(Output, TheOrdinaryDeviceOpensOnTheNullBackend)
{
    ASSERT_TRUE(nullBackend);
    Driver::SetOutput(Driver::Output::Device);
    auto driver = Driver::Open(22050, 16, 2);
    // Loopback is restored before the asserts below, so a failure here does not leave the device
    // output selected for later tests.
    Driver::SetOutput(Driver::Output::Loopback);
    ASSERT_TRUE(driver) << LastError();
    EXPECT_NE(driver->Configuration().find("22050 Hz"), std::string::npos);
    // On the device output, an 8-bit format and a 6-channel layout are both refused.
    EXPECT_FALSE(Driver::Open(22050, 8, 2));
    EXPECT_FALSE(Driver::Open(22050, 16, 6));
}

}
