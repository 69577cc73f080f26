/*
 * Builds complete WAV files in memory for tests. Tone makes interleaved 16-bit sine samples.
 * Pcm16, Pcm8 and Ima each turn those samples into a data chunk in one encoding, and Riff wraps
 * that chunk with the RIFF, fmt and data headers. WriteFile puts the bytes on disk. ChannelRms and
 * ZeroCrossings measure interleaved stereo samples, so a test can check the loudness and pitch of
 * what a player produced.
 */
#pragma once

// Small WAV files made by the tests themselves: tones in 8- and 16-bit PCM and IMA ADPCM.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "tests/support/LittleEndianBytes.h"

namespace wavefixtures {

// Interleaved 16-bit frames of a sine tone, the same in every channel.
inline std::vector<std::int16_t> Tone(double frequency, int rate, int frames, int channels = 1, double amplitude = 12000.0)
{
    std::vector<std::int16_t> samples;
    for (int f = 0; f < frames; ++f) {
        // Each frame's value is truncated toward zero, not rounded. At 1000 Hz and rate 8000 the
        // tone repeats every 8 frames, and the default amplitude keeps every value well inside the
        // 16-bit range.
        const auto v = static_cast<std::int16_t>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * f / rate));
        for (int c = 0; c < channels; ++c)
            samples.push_back(v);
    }
    return samples;
}

// The RIFF size counts everything after its own field: 4 bytes for the WAVE tag, the fmt chunk
// with its 8-byte header, the data chunk header, and the data with its pad byte. For 100 mono
// 16-bit samples that is 4 + 8 + 16 + 8 + 200 = 236. Format 0x11 gets a 20-byte fmt chunk whose
// two extra fields give the extra size and the frames per block. Its byte rate is rate times
// blockAlign over framesPerBlock, so framesPerBlock must be nonzero for it.
inline std::vector<std::uint8_t> Riff(std::uint16_t format, int channels, int rate, int bits, int blockAlign,
                                      const std::vector<std::uint8_t>& data, std::uint16_t framesPerBlock = 0)
{
    std::vector<std::uint8_t> out;
    const bool ima = format == 0x11;
    const std::uint32_t fmtSize = ima ? 20 : 16;
    PutTag(out, "RIFF");
    Put32(out, static_cast<std::uint32_t>(4 + 8 + fmtSize + 8 + data.size() + (data.size() & 1)));
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, fmtSize);
    Put16(out, format);
    Put16(out, static_cast<unsigned>(channels));
    Put32(out, static_cast<std::uint32_t>(rate));
    Put32(out, static_cast<std::uint32_t>(ima ? rate * blockAlign / framesPerBlock : rate * blockAlign));
    Put16(out, static_cast<unsigned>(blockAlign));
    Put16(out, static_cast<unsigned>(bits));
    if (ima) {
        Put16(out, 2);
        Put16(out, framesPerBlock);
    }
    PutTag(out, "data");
    Put32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    // Chunks are padded to an even length. The data size field keeps the unpadded count, while the
    // RIFF size above includes the pad.
    if (data.size() & 1)
        out.push_back(0);
    return out;
}

inline std::vector<std::uint8_t> Pcm16(const std::vector<std::int16_t>& samples, int rate, int channels)
{
    std::vector<std::uint8_t> data;
    for (std::int16_t s : samples)
        Put16(data, static_cast<std::uint16_t>(s));
    // Each frame holds one 16-bit sample per channel, so blockAlign is 2 bytes per channel.
    return Riff(1, channels, rate, 16, 2 * channels, data);
}

inline std::vector<std::uint8_t> Pcm8(const std::vector<std::int16_t>& samples, int rate, int channels)
{
    std::vector<std::uint8_t> data;
    // 8-bit PCM is unsigned: the top byte of each sample is shifted by 128, so -32768 becomes 0, 0
    // becomes 128 and 32767 becomes 255.
    for (std::int16_t s : samples)
        data.push_back(static_cast<std::uint8_t>((s >> 8) + 128));
    return Riff(1, channels, rate, 8, channels, data);
}

// IMA ADPCM, mono, 256-byte blocks (505 frames each).
inline std::vector<std::uint8_t> Ima(const std::vector<std::int16_t>& samples, int rate)
{
    // These are the standard IMA ADPCM tables. After each sample the step index moves by
    // indexTable[nibble], clamped to the 89 entries, and it selects the quantiser step from
    // stepTable.
    static const int indexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
    static const int stepTable[89] = {
        7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80,
        88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544,
        598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749,
        3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635,
        13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    const int blockAlign = 256;
    // A block is a 4-byte header holding the first frame whole, then 252 bytes of two 4-bit codes
    // each: 252 * 2 + 1 = 505 frames.
    const int framesPerBlock = (blockAlign - 4) * 2 + 1;
    std::vector<std::uint8_t> data;
    // The step index is carried from one block into the next rather than reset, and each block
    // header records its value at that point.
    int index = 0;
    for (std::size_t start = 0; start < samples.size(); start += framesPerBlock) {
        // Frames past the end of the input are encoded as silence, so the last block is always
        // full.
        auto at = [&](std::size_t i) { return i < samples.size() ? samples[i] : std::int16_t(0); };
        int predictor = at(start);
        Put16(data, static_cast<std::uint16_t>(predictor));
        data.push_back(static_cast<std::uint8_t>(index));
        data.push_back(0);
        std::uint8_t pending = 0;
        for (int i = 1; i < framesPerBlock; ++i) {
            const int step = stepTable[index];
            int diff = at(start + static_cast<std::size_t>(i)) - predictor;
            int nibble = 0;
            // The encoder tracks the value a decoder would rebuild, so quantising errors do not
            // accumulate. delta starts at step / 8 and gains step, step / 2 and step / 4 for each
            // magnitude bit set. Example with step 7 and diff 10: 10 >= 7 sets 4 (diff 3, delta
            // 7), 3 >= 3 sets 2 (diff 0, delta 10), 0 < 1 leaves 1 clear. That gives nibble 6, and
            // the predictor rises by 10.
            if (diff < 0) { nibble = 8; diff = -diff; }
            int delta = step >> 3;
            if (diff >= step) { nibble |= 4; diff -= step; delta += step; }
            if (diff >= step >> 1) { nibble |= 2; diff -= step >> 1; delta += step >> 1; }
            if (diff >= step >> 2) { nibble |= 1; delta += step >> 2; }
            predictor = std::clamp(predictor + ((nibble & 8) ? -delta : delta), -32768, 32767);
            index = std::clamp(index + indexTable[nibble], 0, 88);
            // Odd frames are held as the low nibble and written with the following even frame in
            // the high nibble. With 504 coded frames per block, every pending nibble gets written.
            if (i & 1)
                pending = static_cast<std::uint8_t>(nibble);
            else
                data.push_back(static_cast<std::uint8_t>(pending | (nibble << 4)));
        }
    }
    return Riff(0x11, 1, rate, 4, blockAlign, data, static_cast<std::uint16_t>(framesPerBlock));
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    // Parent directories are created first so a test can write into a fresh folder. The temporary
    // stream writes and closes within the one statement.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Root mean square of one channel of interleaved stereo.
inline double ChannelRms(const std::vector<std::int16_t>& stereo, int channel)
{
    double sum = 0.0;
    std::size_t n = 0;
    // Every second sample from the channel's offset belongs to that channel, and n counts them. An
    // empty or too short vector gives 0 instead of a division by zero.
    for (std::size_t i = static_cast<std::size_t>(channel); i < stereo.size(); i += 2, ++n)
        sum += static_cast<double>(stereo[i]) * stereo[i];
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

// Sign changes of one channel, a measure of pitch.
inline int ZeroCrossings(const std::vector<std::int16_t>& stereo, int channel)
{
    int count = 0;
    // Each sample is compared with the one two places back, the same channel's previous frame.
    // Zero counts as non-negative, so a signal that touches zero without going below it adds no
    // crossing.
    for (std::size_t i = static_cast<std::size_t>(channel) + 2; i < stereo.size(); i += 2)
        if ((stereo[i - 2] < 0) != (stereo[i] < 0))
            ++count;
    return count;
}

}
