#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::audio {

// Decoded sound: interleaved signed 16-bit frames.
struct Pcm {
    int rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;

    std::size_t FrameCount() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

// The chunks of a RIFF WAVE image: its format and where its sample bytes lie (inside the image).
struct WaveLayout {
    int format = -1;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    int blockAlign = 0;
    const std::uint8_t* samples = nullptr;
    std::size_t sampleBytes = 0;

    bool IsPcm16() const { return format == 1 && bits == 16; }
    // Whole frames of 16-bit PCM in the data chunk.
    std::size_t Pcm16Frames() const { return channels > 0 ? sampleBytes / 2 / static_cast<std::size_t>(channels) : 0; }
};

// The format and data chunks of a WAVE image, checked (a known channel count and sample rate);
// false with the reason in error.
bool ReadWaveLayout(const std::uint8_t* data, std::size_t size, WaveLayout& out, std::string& error);

// RIFF WAVE with 8- or 16-bit PCM or IMA ADPCM, mono or stereo. False with the reason in error.
bool DecodeWave(const std::uint8_t* data, std::size_t size, Pcm& out, std::string& error);

// Averages the channels into one (positional voices need mono).
Pcm DownmixToMono(const Pcm& in);

}
