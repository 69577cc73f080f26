/*
 * Checks WaveField's numbers against direct double-precision sums and against themselves. FFT32
 * and FFT2D are compared with plain transforms, and FFT2D must equal FFT32 over every row and then
 * every column, bit for bit. The constructor or Init fills a 33 x 33 table of initial amplitudes
 * from the spectrum and a MersenneTwister, and Update(t) turns that table into 32 x 32 heights,
 * slopes and displacements. The tests ask that the same seed and parameters give byte-identical
 * arrays, and that hashes of the arrays over several parameter sets stay fixed. Equality is
 * checked on raw bytes, not within a tolerance.
 */
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/MersenneTwister.h"
#include "world/terrain/WaveField.h"

namespace {

using Cd = std::complex<double>;

// The plain O(n^2) transform: sign +1 is the positive exponent.
std::vector<Cd> NaiveDft(const std::vector<Cd>& in, int sign)
{
    // Builds out[k] as the sum of in[j] * exp(sign * 2 pi i j k / n). Taking j * k % n keeps the
    // angle under 2 pi, which keeps polar's rounding small: for n = 32 and j = k = 31, 961 % 32
    // gives 1.
    const std::size_t n = in.size();
    std::vector<Cd> out(n);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < n; ++j)
            out[k] += in[j] * std::polar(1.0, sign * 2.0 * std::numbers::pi * double(j * k % n) / double(n));
    return out;
}

// memcmp compares the bytes, so 0.0 and -0.0 count as different and a NaN counts as equal to
// itself only when the bits match.
bool SameField(const WaveField::Complex* a, const WaveField::Complex* b, int count)
{
    return std::memcmp(a, b, sizeof(WaveField::Complex) * std::size_t(count)) == 0;
}

// The loops below write 32 directly, so they rely on kSize being 32 and kCells being 1024.
constexpr int kCells = WaveField::kSize * WaveField::kSize;

} // namespace

// FFT32(direction) must match the naive sum with the opposite sign. Direction 1 uses the negative
// exponent and divides by 32, and direction -1 uses the positive exponent with no scaling.
TEST(WaveField, Fft32MatchesTheNaiveTransformBothWays)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    for (int direction : {-1, 1}) {
        float re[32], im[32];
        std::vector<Cd> input(32);
        for (int i = 0; i < 32; ++i) {
            re[i] = value(random);
            im[i] = value(random);
            input[std::size_t(i)] = Cd(re[i], im[i]);
        }
        WaveField::FFT32(direction, re, im);
        const std::vector<Cd> expected = NaiveDft(input, -direction);
        const double scale = direction == 1 ? 1.0 / 32.0 : 1.0;
        for (int k = 0; k < 32; ++k) {
            // The tolerance is 0.064, which allows for 32 terms of size up to 10 in float.
            EXPECT_NEAR(re[k], expected[std::size_t(k)].real() * scale, 2e-4 * 32 * 10) << direction << " " << k;
            EXPECT_NEAR(im[k], expected[std::size_t(k)].imag() * scale, 2e-4 * 32 * 10) << direction << " " << k;
        }
    }
    // Forward then back is the identity.
    float re[32], im[32];
    // Since direction 1 divides by 32 and direction -1 does not, running one after the other must
    // give back the small integers -3..3 and 0..4.
    for (int i = 0; i < 32; ++i) {
        re[i] = float(i % 7) - 3.0f;
        im[i] = float(i % 5);
    }
    WaveField::FFT32(1, re, im);
    WaveField::FFT32(-1, re, im);
    for (int i = 0; i < 32; ++i) {
        EXPECT_NEAR(re[i], float(i % 7) - 3.0f, 1e-5f);
        EXPECT_NEAR(im[i], float(i % 5), 1e-5f);
    }
}

// FFT2D(-1) is checked against the positive-exponent double sum without scaling, the same
// convention as FFT32(-1), at corners, edges and one inner point.
TEST(WaveField, Fft2dMatchesTheNaiveTransform)
{
    std::mt19937 random(9);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<WaveField::Complex> field(kCells);
    for (auto& c : field)
        c = {value(random), value(random)};
    const std::vector<WaveField::Complex> input = field;
    WaveField::FFT2D(-1, field.data());
    // A few output points against the double sum over the grid.
    for (const auto& [row, column] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 3}, std::pair{17, 29}, std::pair{31, 31}}) {
        Cd sum;
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 32; ++c) {
                const auto& x = input[std::size_t(r * 32 + c)];
                sum += Cd(x.re, x.im) * std::polar(1.0, 2.0 * std::numbers::pi * double(row * r + column * c) / 32.0);
            }
        EXPECT_NEAR(field[std::size_t(row * 32 + column)].re, sum.real(), 1e-3) << row << "," << column;
        EXPECT_NEAR(field[std::size_t(row * 32 + column)].im, sum.imag(), 1e-3) << row << "," << column;
    }
}

// Float addition is not associative. This test therefore pins the order: every row is transformed
// with step 1, then every column with step 32, each pass working on the result of the one before.
TEST(WaveField, Fft2dIsFft32OfEveryRowThenEveryColumnToTheBit)
{
    // The waves of saved games and of every machine must not move by a rounding.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    for (int direction : {-1, 1}) {
        std::vector<WaveField::Complex> field(kCells);
        for (auto& c : field)
            c = {value(random), value(random)};
        std::vector<WaveField::Complex> expected = field;
        // One line of 32 points, from first, step apart.
        const auto transformLine = [&](int first, int step) {
            float re[32], im[32];
            for (int i = 0; i < 32; ++i)
                re[i] = expected[std::size_t(first + i * step)].re, im[i] = expected[std::size_t(first + i * step)].im;
            WaveField::FFT32(direction, re, im);
            for (int i = 0; i < 32; ++i)
                expected[std::size_t(first + i * step)] = {re[i], im[i]};
        };
        for (int row = 0; row < 32; ++row)
            transformLine(row * 32, 1);
        for (int column = 0; column < 32; ++column)
            transformLine(column, 32);
        WaveField::FFT2D(direction, field.data());
        EXPECT_TRUE(SameField(field.data(), expected.data(), kCells)) << direction;
    }
}

// The zero wave number must give exactly zero, and so must the centre of the amplitude table,
// entry 16 * 33 + 16, which is m = n = 0.
TEST(WaveField, SpectrumOfWaveNumberZeroIsZero)
{
    WaveField field;
    EXPECT_EQ(field.Spectrum(0.0f, 0.0f), 0.0f);
    // Across the wind (angle pi/2: wind along z) nothing; along it something.
    EXPECT_NEAR(field.Spectrum(6.2831855f, 0.0f), 0.0f, 1e-12f);
    EXPECT_GT(field.Spectrum(0.0f, 6.2831855f), 0.0f);
    const auto& amplitudes = field.InitialAmplitudes();
    EXPECT_EQ(amplitudes[16 * 33 + 16].re, 0.0f);
    EXPECT_EQ(amplitudes[16 * 33 + 16].im, 0.0f);
}

TEST(WaveField, SameSeedGivesTheSameWavesEveryRun)
{
    auto first = std::make_unique<WaveField>();
    auto second = std::make_unique<WaveField>();
    // The arguments are the seed, wind angle, wind speed, amplitude, exponent, choppiness and
    // damping, in the order of the Case fields below.
    first->Init(4357, 1.5707964f, 16.0f, 300.0f, 2.0f, 0.02f, 0.0001f);
    second->Init(4357, 1.5707964f, 16.0f, 300.0f, 2.0f, 0.02f, 0.0001f);
    EXPECT_TRUE(SameField(first->InitialAmplitudes(), second->InitialAmplitudes(), 33 * 33));
    for (float t : {0.0f, 0.75f, 12.5f}) {
        first->Update(t);
        second->Update(t);
        EXPECT_TRUE(SameField(first->Heights(), second->Heights(), kCells)) << t;
        EXPECT_TRUE(SameField(first->Slopes(), second->Slopes(), kCells)) << t;
        EXPECT_TRUE(SameField(first->Displacements(), second->Displacements(), kCells)) << t;
    }
    // Init again re-seeds: the first field's waves come back after other draws.
    first->Init(99, 0.3f, 10.0f, 100.0f, 2.0f, 0.01f, 0.001f);
    first->Init(4357, 1.5707964f, 16.0f, 300.0f, 2.0f, 0.02f, 0.0001f);
    EXPECT_TRUE(SameField(first->InitialAmplitudes(), second->InitialAmplitudes(), 33 * 33));
    // Made with the parameters at once: the same waves as made, then set up again.
    const auto made = std::make_unique<WaveField>(4357, 1.5707964f, 16.0f, 300.0f, 2.0f, 0.02f, 0.0001f);
    EXPECT_TRUE(SameField(made->InitialAmplitudes(), second->InitialAmplitudes(), 33 * 33));
    // Another seed gives other waves.
    second->Init(4359, 1.5707964f, 16.0f, 300.0f, 2.0f, 0.02f, 0.0001f);
    EXPECT_FALSE(SameField(first->InitialAmplitudes(), second->InitialAmplitudes(), 33 * 33));
}

// A default-made field must match draws from a twister seeded 4357. For each m outer and n inner,
// from -16 to 16, two draws are taken, g1 and then g2. With s = sqrt(Spectrum(2 pi n, 2 pi m)) /
// sqrt 2, the entry must be re = g2 * s and im = g1 * s. ASSERT stops at the first mismatch
// instead of reporting up to 1089 of them.
TEST(WaveField, InitialAmplitudesComeFromTheSpectrumAndTheTwister)
{
    WaveField field;
    MersenneTwister twister(4357);
    const auto* amplitudes = field.InitialAmplitudes();
    for (int m = -16; m <= 16; ++m)
        for (int n = -16; n <= 16; ++n) {
            const float g1 = float(twister.RandomRange(0, 1));
            const float g2 = float(twister.RandomRange(0, 1));
            const float s = std::sqrt(field.Spectrum(6.2831855f * float(n), 6.2831855f * float(m))) * 0.70710677f;
            const auto& a = amplitudes[(m + 16) * 33 + (n + 16)];
            ASSERT_EQ(a.re, g2 * s) << m << "," << n;
            ASSERT_EQ(a.im, g1 * s) << m << "," << n;
        }
}

TEST(WaveField, WavesOfEveryParameterSetStayTheSameToTheBit)
{
    // Saved games and every machine must see the same waves: the amplitudes and the results of
    // one update, hashed (FNV-1a over their bytes), as the field made them when these were recorded.
    const auto hash = [](const WaveField::Complex* values, int count, std::uint64_t h) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(values);
        for (std::size_t i = 0; i < sizeof(WaveField::Complex) * std::size_t(count); ++i)
            h = (h ^ bytes[i]) * 1099511628211ull;
        return h;
    };
    struct Case {
        unsigned seed;
        float windAngle, windSpeed, amplitude, exponent, choppiness, damping, time;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {4357, 1.5707964f, 16.0f, 256.0f, 2.0f, 0.015f, 0.00005f, 0.0f, 0xf57f91b285a20796ull}, // the world's own, at load
        {4357, 1.5707964f, 16.0f, 256.0f, 2.0f, 0.015f, 0.00005f, 7.25f, 0x98b8a83a27727b28ull},
        {99, 0.3f, 10.0f, 100.0f, 2.0f, 0.01f, 0.001f, 1.5f, 0x96d2df20b2a66041ull},
        {12345, 2.5f, 24.0f, 40.0f, 4.0f, 0.02f, 0.01f, 3.0f, 0xd0b17ce8fb10c3f4ull},
        {7, -0.8f, 6.0f, 1000.0f, 6.0f, 0.0f, 0.2f, 0.5f, 0x7c340f991e66f644ull}, // strong damping
    };
    for (const Case& c : cases) {
        // Each case builds a field, runs one Update at its time and hashes all four arrays. Any
        // deliberate change to the wave maths needs all five constants recorded again.
        WaveField field(c.seed, c.windAngle, c.windSpeed, c.amplitude, c.exponent, c.choppiness, c.damping);
        field.Update(c.time);
        std::uint64_t h = 14695981039346656037ull;
        h = hash(field.InitialAmplitudes(), WaveField::kTable * WaveField::kTable, h);
        h = hash(field.Heights(), kCells, h);
        h = hash(field.Slopes(), kCells, h);
        h = hash(field.Displacements(), kCells, h);
        EXPECT_EQ(h, c.expected) << "seed " << c.seed << " at " << c.time;
    }
}

// Rebuilds the spectrum at time t by hand: H = h0(m, n) e^{iwt} + conj(h0(-m, -n)) e^{-iwt}, with
// w = sqrt(9.81 k) t and k = 2 pi |(m, n)|. Summing it with the positive exponent must give
// Heights().
TEST(WaveField, HeightsAreTheInverseTransformOfTheMovingSpectrum)
{
    WaveField field;
    const float t = 2.5f;
    field.Update(t);
    const auto* h0 = field.InitialAmplitudes();
    // H(m, n) by the dispersion relation, then summed at a few grid points.
    std::vector<Cd> spectrum(kCells);
    for (int m = -16; m < 16; ++m)
        for (int n = -16; n < 16; ++n) {
            const auto& a = h0[(m + 16) * 33 + (n + 16)];
            // Mirroring with 16 - m reaches index 32 when m = -16, which is why the table has 33
            // rows and columns, not 32.
            const auto& b = h0[(16 - m) * 33 + (16 - n)];
            const double k = 2.0 * std::numbers::pi * std::sqrt(double(m * m + n * n));
            const double w = std::sqrt(k * 9.81) * t;
            // Adding 32 and taking % 32 moves negative wave numbers to the top of the grid: m = -1
            // goes to row 31 and m = -16 to row 16.
            spectrum[std::size_t((m + 32) % 32 * 32 + (n + 32) % 32)] =
                Cd(a.re, a.im) * std::polar(1.0, w) + std::conj(Cd(b.re, b.im)) * std::polar(1.0, -w);
        }
    double largest = 0.0;
    for (const auto& [row, column] : {std::pair{0, 0}, std::pair{5, 9}, std::pair{31, 2}, std::pair{16, 16}}) {
        Cd sum;
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 32; ++c)
                sum += spectrum[std::size_t(r * 32 + c)] * std::polar(1.0, 2.0 * std::numbers::pi * double(row * r + column * c) / 32.0);
        const auto& height = field.Heights()[row * 32 + column];
        // The tolerance grows with the size of the sum, 1e-3 * (1 + |sum|), so large waves are
        // held to a relative bound.
        EXPECT_NEAR(height.re, sum.real(), 1e-3 * (1.0 + std::abs(sum))) << row << "," << column;
        EXPECT_NEAR(height.im, sum.imag(), 1e-3 * (1.0 + std::abs(sum))) << row << "," << column;
        largest = std::max(largest, std::abs(sum));
    }
    EXPECT_GT(largest, 1e-3); // there are waves at all
    // Slopes and displacements are only checked for being finite, not for their values.
    for (int i = 0; i < kCells; ++i) {
        ASSERT_TRUE(std::isfinite(field.Slopes()[i].re) && std::isfinite(field.Slopes()[i].im));
        ASSERT_TRUE(std::isfinite(field.Displacements()[i].re) && std::isfinite(field.Displacements()[i].im));
    }
}
