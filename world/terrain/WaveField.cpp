#include "world/terrain/WaveField.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kHalf = WaveField::kSize / 2;

// Wave number -16..15 to its array index, 0 first.
int Wrap(int k) { return (k + WaveField::kSize) % WaveField::kSize; }

// The factors of the spectrum that depend only on the length of the wave vector.
struct Radial {
    float length = 0.0f;  // |k| as it is
    float k = 0.0f;       // |k|, or 1 at the origin, where the direction is undefined
    float falloff = 0.0f; // suppression of waves far longer than the largest and shorter than the smallest
    float fourth = 0.0f;  // |k|^4
};

Radial RadialOf(float kx, float kz, float largestWave, float smallestWave)
{
    Radial r;
    r.length = std::sqrt(kx * kx + kz * kz);
    r.k = r.length < 1e-8f ? 1.0f : r.length;
    const float kl = r.k * largestWave;
    const float ks = r.k * smallestWave;
    r.falloff = std::exp(-1.0f / (kl * kl) - ks * ks);
    r.fourth = std::pow(r.k, 4.0f);
    return r;
}

} // namespace

WaveField::WaveField() : WaveField(4357, 1.5707964f, 16.0f, 256.0f, 2.0f, 0.015f, 0.00005f) {}

WaveField::WaveField(unsigned seed, float windAngle, float windSpeed, float amplitude, float exponent,
                     float choppiness, float damping)
    : amplitudes(std::size_t(kTable * kTable)),
      heights(std::size_t(kSize * kSize)),
      slopes(std::size_t(kSize * kSize)),
      displacements(std::size_t(kSize * kSize)),
      angularSpeeds(std::size_t(kSize * kSize), 0.0f),
      inverseLengths(std::size_t(kSize * kSize), 0.0f)
{
    Init(seed, windAngle, windSpeed, amplitude, exponent, choppiness, damping);
}

float WaveField::Spectrum(float kx, float kz) const
{
    const Radial r = RadialOf(kx, kz, largestWave, smallestWave);
    return DirectionalSpectrum(kx, kz, r.k, r.falloff, r.fourth);
}

float WaveField::DirectionalSpectrum(float kx, float kz, float k, float falloff, float fourth) const
{
    const float alignment = (kx / k) * windCos + (kz / k) * windSin;
    return amplitude * std::pow(alignment, exponent) * falloff / fourth;
}

void WaveField::Init(unsigned seed, float windAngle, float newWindSpeed, float newAmplitude, float newExponent,
                     float newChoppiness, float newDamping)
{
    amplitude = newAmplitude;
    exponent = newExponent;
    choppiness = newChoppiness;
    damping = newDamping;
    windSpeed = newWindSpeed;
    windCos = std::cos(windAngle);
    windSin = std::sin(windAngle);
    largestWave = windSpeed * windSpeed * 0.101936795f;
    smallestWave = largestWave * damping;

    // The length of (2 pi n, 2 pi m) comes out the same to the bit for either sign of n and m and
    // with n and m swapped (a negated factor squares alike, and the sum of two floats does not
    // depend on their order), so the exponential and the fourth power are worked out once for each
    // of the 153 distinct pairs instead of 1089 times.
    Radial radial[kHalf + 1][kHalf + 1];
    for (int a = 0; a <= kHalf; ++a)
        for (int b = a; b <= kHalf; ++b)
            radial[a][b] = radial[b][a] = RadialOf(kTwoPi * float(b), kTwoPi * float(a), largestWave, smallestWave);

    twister.Seed(seed);
    for (int m = -kHalf; m <= kHalf; ++m)
        for (int n = -kHalf; n <= kHalf; ++n) {
            const float g1 = float(twister.RandomRange(0.0, 1.0));
            const float g2 = float(twister.RandomRange(0.0, 1.0));
            const Radial& r = radial[std::abs(m)][std::abs(n)];
            const float spectrum = DirectionalSpectrum(kTwoPi * float(n), kTwoPi * float(m), r.k, r.falloff, r.fourth);
            const float s = std::sqrt(spectrum) * 0.70710677f;
            amplitudes[std::size_t((m + kHalf) * kTable + (n + kHalf))] = Complex{g2 * s, g1 * s};
        }
    for (int m = -kHalf; m < kHalf; ++m)
        for (int n = -kHalf; n < kHalf; ++n) {
            const float k = radial[std::abs(m)][std::abs(n)].length;
            const std::size_t at = std::size_t((m + kHalf) * kSize + (n + kHalf));
            inverseLengths[at] = 1.0f / std::max(k, 1e-8f);
            angularSpeeds[at] = std::sqrt(k * 9.81f);
        }
}

void WaveField::Update(float t)
{
    for (int m = -kHalf; m < kHalf; ++m)
        for (int n = -kHalf; n < kHalf; ++n) {
            const Complex& h0 = amplitudes[std::size_t((m + kHalf) * kTable + (n + kHalf))];
            const Complex& mirrored = amplitudes[std::size_t((kHalf - m) * kTable + (kHalf - n))];
            const std::size_t loop = std::size_t((m + kHalf) * kSize + (n + kHalf));
            const float w = angularSpeeds[loop] * t;
            const float c = std::cos(w), s = std::sin(w);
            // h0 e^{iw} + conj(h0') e^{-iw}, so the heights come out real.
            Complex h;
            h.re = (h0.re + mirrored.re) * c - (h0.im + mirrored.im) * s;
            h.im = (h0.im - mirrored.im) * c + (h0.re - mirrored.re) * s;

            const float kx = kTwoPi * float(n), kz = kTwoPi * float(m);
            const std::size_t at = std::size_t(Wrap(m) * kSize + Wrap(n));
            heights[at] = h;
            slopes[at] = Complex{-kx * h.im - kz * h.re, kx * h.re - kz * h.im};
            const float ux = kx * inverseLengths[loop], uz = kz * inverseLengths[loop];
            displacements[at] = Complex{ux * h.im + uz * h.re, uz * h.im - ux * h.re};
        }
    FFT2D(-1, heights.data());
    FFT2D(-1, slopes.data());
    FFT2D(-1, displacements.data());
}

namespace {

// Count transforms of 32 points at once: point i of transform lane is at [i * Count + lane]. Each
// lane goes through the same arithmetic in the same order whatever the count, so 32 transforms
// side by side give what one at a time gives, to the bit, while the compiler does the lanes four
// or eight at a time.
template <int Count>
void Transform(int direction, float* re, float* im)
{
    constexpr int n = WaveField::kSize;
    // Bit-reversal permutation.
    for (int i = 0, j = 0; i < n - 1; ++i) {
        if (i < j)
            for (int lane = 0; lane < Count; ++lane) {
                std::swap(re[i * Count + lane], re[j * Count + lane]);
                std::swap(im[i * Count + lane], im[j * Count + lane]);
            }
        int k = n >> 1;
        while (k <= j) {
            j -= k;
            k >>= 1;
        }
        j += k;
    }
    // Butterflies; the stage's root of unity halves its angle each stage, from pi.
    float rootCos = -1.0f, rootSin = 0.0f;
    for (int half = 1; half < n; half <<= 1) {
        float twiddleRe = 1.0f, twiddleIm = 0.0f;
        for (int j = 0; j < half; ++j) {
            for (int i = j; i < n; i += 2 * half) {
                float* reI = re + i * Count;
                float* imI = im + i * Count;
                float* reK = re + (i + half) * Count;
                float* imK = im + (i + half) * Count;
                // Four distinct rows: saying so lets the lanes go together.
#pragma GCC ivdep
                for (int lane = 0; lane < Count; ++lane) {
                    const float tr = twiddleRe * reK[lane] - twiddleIm * imK[lane];
                    const float ti = twiddleRe * imK[lane] + twiddleIm * reK[lane];
                    reK[lane] = reI[lane] - tr;
                    imK[lane] = imI[lane] - ti;
                    reI[lane] += tr;
                    imI[lane] += ti;
                }
            }
            const float next = twiddleRe * rootCos - twiddleIm * rootSin;
            twiddleIm = twiddleRe * rootSin + twiddleIm * rootCos;
            twiddleRe = next;
        }
        rootSin = std::sqrt((1.0f - rootCos) / 2.0f);
        if (direction == 1)
            rootSin = -rootSin;
        rootCos = std::sqrt((1.0f + rootCos) / 2.0f);
    }
    if (direction == 1)
        for (int i = 0; i < n * Count; ++i) {
            re[i] *= 0.03125f;
            im[i] *= 0.03125f;
        }
}

// 32 transforms, entry [i][lane] point i of transform lane.
struct Lanes {
    float re[WaveField::kSize][WaveField::kSize];
    float im[WaveField::kSize][WaveField::kSize];
};

} // namespace

void WaveField::FFT32(int direction, float re[kSize], float im[kSize])
{
    Transform<1>(direction, re, im);
}

void WaveField::FFT2D(int direction, Complex* values)
{
    // The rows first, each row a lane; then the columns, each column a lane.
    Lanes rows, columns;
    for (int row = 0; row < kSize; ++row)
        for (int column = 0; column < kSize; ++column) {
            rows.re[column][row] = values[row * kSize + column].re;
            rows.im[column][row] = values[row * kSize + column].im;
        }
    Transform<kSize>(direction, &rows.re[0][0], &rows.im[0][0]);
    for (int column = 0; column < kSize; ++column)
        for (int row = 0; row < kSize; ++row) {
            columns.re[row][column] = rows.re[column][row];
            columns.im[row][column] = rows.im[column][row];
        }
    Transform<kSize>(direction, &columns.re[0][0], &columns.im[0][0]);
    for (int row = 0; row < kSize; ++row)
        for (int column = 0; column < kSize; ++column)
            values[row * kSize + column] = Complex{columns.re[row][column], columns.im[row][column]};
}
