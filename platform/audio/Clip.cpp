/*
 * Creates mixer-held sound buffers from WAV images or raw 16-bit frames. Decode either hands the
 * WAV data chunk straight to FromBytes, or decodes it, optionally downmixes it and goes through
 * FromSamples. FromBytes alone validates the format, uploads the frames to a new OpenAL buffer and
 * records the format, and the destructor undoes that.
 */
#include "platform/audio/Clip.h"

#include <bit>
#include <limits>

#include "platform/audio/AudioFiles.h"
#include "platform/audio/Core.h"
#include "platform/audio/Driver.h"
#include "platform/audio/Wave.h"

namespace platform::audio {

std::unique_ptr<Clip> Clip::Decode(const Driver& driver, const std::uint8_t* data, std::size_t size, bool mono)
{
    std::string error;
    WaveLayout wave;
    // A failure from either parser is recorded with SetLastError and yields null.
    if (!ReadWaveLayout(data, size, wave, error)) {
        SetLastError(error);
        return nullptr;
    }
    // Little-endian 16-bit PCM in the layout wanted is what the mixer takes: it copies the data
    // chunk's bytes itself, where decoding first zero-filled a vector and copied every sample in.
    if (std::endian::native == std::endian::little && wave.IsPcm16() && wave.Pcm16Frames() > 0 &&
        (wave.channels == 1 || !mono))
        return FromBytes(driver, wave.samples, wave.Pcm16Frames(), wave.channels, wave.rate);
    Pcm pcm;
    if (!DecodeWave(data, size, pcm, error)) {
        SetLastError(error);
        return nullptr;
    }
    if (mono && pcm.channels > 1)
        pcm = DownmixToMono(pcm);
    return FromSamples(driver, pcm.samples.data(), pcm.FrameCount(), pcm.channels, pcm.rate);
}

std::unique_ptr<Clip> Clip::FromSamples(const Driver& driver, const std::int16_t* samples, std::size_t frames, int channels, int rate)
{
    return FromBytes(driver, samples, frames, channels, rate);
}

std::unique_ptr<Clip> Clip::FromBytes(const Driver& driver, const void* samples, std::size_t frames, int channels, int rate)
{
    // The mixer counts a buffer's bytes in an int.
    if (channels < 1 || channels > 2 || rate <= 0 || frames == 0 ||
        frames > static_cast<std::size_t>(std::numeric_limits<ALsizei>::max()) / 4) {
        // Stereo 16-bit frames are 4 bytes each, the largest case, so capping frames at the
        // ALsizei maximum divided by 4 keeps the byte count in range; for example, 1000 stereo
        // frames make 4000 bytes.
        SetLastError("Invalid sound data.");
        return nullptr;
    }
    std::unique_ptr<Clip> clip(new Clip());
    clip->core = driver.GetCore();
    clip->core->MakeCurrent();
    // Clears any pending AL error so that the check after alBufferData reports only these calls.
    alGetError();
    alGenBuffers(1, &clip->buffer);
    alBufferData(clip->buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples,
                 static_cast<ALsizei>(frames * static_cast<std::size_t>(channels) * 2), rate);
    if (alGetError() != AL_NO_ERROR) {
        SetLastError("The mixer refused the sound data.");
        // Returning null destroys the clip, and its destructor detaches it and deletes any
        // generated buffer.
        return nullptr;
    }
    clip->rate = rate;
    clip->channels = channels;
    clip->frames = frames;
    return clip;
}

Clip::~Clip()
{
    if (!core)
        return;
    core->DetachClip(this);
    if (buffer)
        alDeleteBuffers(1, &buffer);
}

}
