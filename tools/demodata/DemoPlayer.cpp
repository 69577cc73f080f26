// The squad's voice lines ("Sound/AVoice1" to "Sound/AVoice4", one folder per voice set) and the
// soldier's water and fatigue loops.
#include <cmath>
#include <cstdio>
#include <numbers>

#include "tools/demodata/DemoData.h"
#include "tools/demodata/writers/WaveWriter.h"

namespace demoplayer {
namespace {

constexpr int SoundRate = 22050;
constexpr int VoiceSets = 4;

// Seamless noise loops for wading and swimming: filtered noise with a slow stroke rhythm.
std::vector<std::int16_t> WaterLoop(double strokes, double smoothing)
{
    std::vector<std::int16_t> samples;
    // One second of samples; the stroke sine runs a whole number of cycles over this length (two
    // for wading, one for swimming), so the loop's ends meet.
    const int length = SoundRate;
    std::uint32_t noise = 777;
    double filtered = 0.0;
    for (int i = 0; i < length; ++i) {
        // A fixed seed for this linear congruential generator gives the same noise on every run.
        noise = noise * 1664525u + 1013904223u;
        // The top 16 bits over 32768, minus one, give noise in about -1 to 1. A one-pole low-pass
        // follows, where a smaller smoothing gives a duller sound (wading 0.08, swimming 0.2).
        filtered += (static_cast<double>(noise >> 16) / 32768.0 - 1.0 - filtered) * smoothing;
        const double rhythm = 0.6 + 0.4 * std::sin(2.0 * std::numbers::pi * strokes * i / length);
        // Filtered noise stays within ±1 and rhythm at most 1, so samples stay within ±9000.
        samples.push_back(static_cast<std::int16_t>(std::lround(9000.0 * rhythm * filtered)));
    }
    return samples;
}

// Heavy breathing: two noise breaths, in and out.
std::vector<std::int16_t> Fatigue()
{
    std::vector<std::int16_t> samples;
    const int length = SoundRate * 3 / 2;
    std::uint32_t noise = 4242;
    double filtered = 0.0;
    for (int i = 0; i < length; ++i) {
        noise = noise * 1664525u + 1013904223u;
        filtered += (static_cast<double>(noise >> 16) / 32768.0 - 1.0 - filtered) * 0.15;
        // Squared sine over one full period of the 1.5-second length gives two humps, in and out,
        // silent at start, middle and end.
        const double breath = std::pow(std::sin(2.0 * std::numbers::pi * i / length), 2.0);
        samples.push_back(static_cast<std::int16_t>(std::lround(8000.0 * breath * filtered)));
    }
    return samples;
}

} // namespace
} // namespace demoplayer

// A spoken-sounding burst: a voiced buzz whose pitch belongs to the set and glides with the
// line, shaped into syllables.
std::vector<std::int16_t> DemoVoiceLine(int set, int line, int variant)
{
    std::vector<std::int16_t> samples;
    // Variant 0 lasts 220 ms, variant 1 lasts 260 ms.
    const int length = DemoVoiceRate * (220 + 40 * variant) / 1000;
    // Set 1 gives 125 Hz and set 4 gives 215 Hz, so a higher set speaks higher.
    const double base = 95.0 + 30.0 * set;
    const double glide = 1.0 + 0.04 * (line % 5) - 0.03 * variant;
    const double syllables = 3.0 + (line + variant) % 3;
    double phase = 0.0;
    for (int i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / DemoVoiceRate;
        const double progress = static_cast<double>(i) / length;
        // Phase is accumulated rather than taken from t, so the gliding pitch stays continuous.
        phase += 2.0 * std::numbers::pi * base * (1.0 + (glide - 1.0) * progress) / DemoVoiceRate;
        const double buzz = std::sin(phase) + 0.5 * std::sin(2.0 * phase) + 0.25 * std::sin(3.0 * phase);
        // Syllables (3 to 5) set the squared-sine humps; the other factors fade in over 5 ms and
        // out over the last 5%.
        const double envelope = std::pow(std::sin(std::numbers::pi * progress * syllables), 2.0) *
                                std::min(1.0, (1.0 - progress) * 20.0) * std::min(1.0, t * 200.0);
        samples.push_back(static_cast<std::int16_t>(std::lround(7000.0 * envelope * buzz)));
    }
    return samples;
}

void GenerateDemoPlayer(const DemoDataWriter& out)
{
    using namespace demoplayer;
    static constexpr const char* kCategories[] = {"Follow", "Switch",  "Attack", "HoldPos", "HoldFire", "FireAtWill",
                                                  "Death",  "Damage", "Command", "Kill",    "Incoming"};
    for (int set = 1; set <= VoiceSets; ++set) {
        int line = 0;
        for (const char* category : kCategories) {
            // FireAtWill gets only its "01" file.
            const int variants = std::string_view(category) == "FireAtWill" ? 1 : 2;
            for (int variant = 0; variant < variants; ++variant) {
                char path[96];
                // For example, set 2, Damage, variant 1 gives "Sound/AVoice2/Damage02.wav".
                std::snprintf(path, sizeof path, "Sound/AVoice%d/%s%02d.wav", set, category, variant + 1);
                out.writeFile(path, WriteWave(DemoVoiceLine(set, line, variant), DemoVoiceRate, 1));
            }
            ++line;
        }
    }
    out.writeFile("Sound/wadingLP.wav", WriteWave(WaterLoop(2.0, 0.08), SoundRate, 1));
    out.writeFile("Sound/swimmingLP.wav", WriteWave(WaterLoop(1.0, 0.2), SoundRate, 1));
    out.writeFile("Sound/fatigued.wav", WriteWave(Fatigue(), SoundRate, 1));
}
