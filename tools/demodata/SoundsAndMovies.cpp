/*
 * Synthesises the shell's click and refusal sounds and the opening movie in code. The sounds are
 * 22050 Hz mono samples passed to WriteWave. The movie is written through the platform AVI writer
 * to a temporary file under the output root, then read back whole, handed to the data writer like
 * every other file, and the temporary file is removed.
 */
#include "tools/demodata/DemoData.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <stdexcept>
#include <string>

#include "platform/video/AviWriter.h"
#include "tools/demodata/writers/WaveWriter.h"

namespace soundsandmovies {
namespace {

constexpr int SoundRate = 22050;

// A short click: a high tone with a fast decay, and a touch of deterministic noise.
std::vector<std::int16_t> Click()
{
    std::vector<std::int16_t> samples;
    // 22050 * 40 / 1000 gives 882 samples, 40 ms; multiplying before dividing keeps the integer
    // result exact.
    const int length = SoundRate * 40 / 1000;
    std::uint32_t noise = 12345;
    for (int i = 0; i < length; ++i) {
        // Linear congruential step wrapping modulo 2^32 from a fixed seed, so the noise is the
        // same on every run; the top 16 bits (0..65535) divided by 32768, minus 1, give noise in
        // [-1, 1).
        noise = noise * 1664525u + 1013904223u;
        const double t = static_cast<double>(i) / SoundRate;
        // At the last sample, t = 0.04, the envelope is e^-4.8, about 0.008, so the click has all
        // but died away.
        const double envelope = std::exp(-t * 120.0);
        const double value = 0.7 * std::sin(2.0 * std::numbers::pi * 2200.0 * t) + 0.3 * (static_cast<double>(noise >> 16) / 32768.0 - 1.0);
        // The weights 0.7 and 0.3 sum to 1, so the peak of 20000 stays inside the int16 range.
        samples.push_back(static_cast<std::int16_t>(std::lround(20000.0 * envelope * value)));
    }
    return samples;
}

// The refusal buzz: a low square wave with a flat envelope that falls away at the end.
std::vector<std::int16_t> Buzzer()
{
    std::vector<std::int16_t> samples;
    const int length = SoundRate * 300 / 1000;
    for (int i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / SoundRate;
        // Flat at 1 until the last 0.03 s (661.5 samples) of the 6615, then a linear ramp; length
        // - i is 1 at the last sample, so the final amplitude is about 9000 / 661.5, roughly 14.
        const double envelope = std::min(1.0, static_cast<double>(length - i) / (SoundRate * 0.03));
        // Taking the sign of a 110 Hz sine turns it into a square wave.
        const double value = std::sin(2.0 * std::numbers::pi * 110.0 * t) >= 0.0 ? 1.0 : -1.0;
        samples.push_back(static_cast<std::int16_t>(std::lround(9000.0 * envelope * value)));
    }
    return samples;
}

// The opening movie: four seconds of a colour sweep with a moving bar and a rising tone.
void WriteOpeningMovie(const DemoDataWriter& out)
{
    platform::video::MovieSettings settings;
    settings.width = 320;
    settings.height = 240;
    settings.framesPerSecond = 15;
    settings.codec = platform::video::VideoCodec::Mjpeg;
    settings.soundRate = SoundRate;
    settings.soundChannels = 1;
    // 60 frames; 22050 / 15 is exactly 1470 samples per frame, so the sound stays in step with the
    // pictures.
    const int frames = settings.framesPerSecond * 4;
    const int soundPerFrame = SoundRate / settings.framesPerSecond;

    // AviWriter::Create takes a file path, so the movie goes to disk first; the root is created in
    // case nothing has been written yet.
    const std::filesystem::path temporary = out.root() / "opening.avi.tmp";
    std::filesystem::create_directories(out.root());
    std::string error;
    {
        auto writer = platform::video::AviWriter::Create(temporary.string(), settings, error);
        if (!writer)
            throw std::runtime_error("opening movie: " + error);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(settings.width * settings.height));
        double phase = 0.0;
        for (int f = 0; f < frames; ++f) {
            // The bar's left edge moves from 0 at frame 0 to 280 at frame 59, so the 40-pixel bar
            // ends flush with the right edge.
            const int bar = f * (settings.width - 40) / (frames - 1);
            for (int y = 0; y < settings.height; ++y) {
                for (int x = 0; x < settings.width; ++x) {
                    const auto r = static_cast<std::uint32_t>(40 + 150 * x / settings.width);
                    const auto g = static_cast<std::uint32_t>(30 + 120 * y / settings.height);
                    const auto b = static_cast<std::uint32_t>(60 + 160 * f / frames);
                    std::uint32_t colour = 0xFF000000u | r << 16 | g << 8 | b;
                    if (x >= bar && x < bar + 40 && y > 80 && y < 160)
                        colour = 0xFFF0E0A0u;
                    pixels[static_cast<std::size_t>(y * settings.width + x)] = colour;
                }
            }
            if (!writer->AddFrame(pixels.data(), error))
                throw std::runtime_error("opening movie: " + error);
            std::vector<std::int16_t> tone(static_cast<std::size_t>(soundPerFrame));
            // Rises from 220 Hz to about 436 Hz at frame 59.
            const double frequency = 220.0 + 220.0 * f / frames;
            for (std::int16_t& sample : tone) {
                // The phase carries across frames, so the wave has no jump where the frequency
                // steps up.
                phase += 2.0 * std::numbers::pi * frequency / SoundRate;
                sample = static_cast<std::int16_t>(std::lround(6000.0 * std::sin(phase)));
            }
            if (!writer->AddSound(tone.data(), tone.size(), error))
                throw std::runtime_error("opening movie: " + error);
        }
        if (!writer->Finish(error))
            throw std::runtime_error("opening movie: " + error);
    }
    std::ifstream file(temporary, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
    file.close();
    std::filesystem::remove(temporary);
    out.writeFile("Movies/opening.avi", bytes);
}

} // namespace
} // namespace soundsandmovies

void GenerateSoundsAndMovies(const DemoDataWriter& out)
{
    using namespace soundsandmovies;
    out.writeFile("Sound/clicksound.wav", WriteWave(Click(), SoundRate, 1));
    out.writeFile("Sound/buzzer.wav", WriteWave(Buzzer(), SoundRate, 1));
    WriteOpeningMovie(out);
}
