/*
 * Decodes RIFF WAVE images held in memory into interleaved signed 16-bit samples. ReadWaveLayout
 * walks the chunk list and records the format fields and where the data chunk lies, pointing into
 * the caller's image rather than copying it. DecodeWave then converts 16-bit or 8-bit PCM
 * directly, or hands IMA ADPCM blocks to DecodeIma. There ImaChannel carries one predictor and
 * step index per channel across the nibbles of a block. DownmixToMono averages the frames of a
 * decoded result into one channel.
 */
#include "platform/audio/Wave.h"

#include <algorithm>

namespace platform::audio {
namespace {

// Little-endian reads, the byte order of RIFF fields; the caller keeps p within bounds.
std::uint16_t Read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Read32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Step-index changes chosen by the nibble's low three bits; the sign bit (8) does not alter them,
// so both halves of the table match.
constexpr int ImaIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
constexpr int ImaStepTable[89] = {
    7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80,
    88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544,
    598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749,
    3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635,
    13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

struct ImaChannel {
    int predictor = 0;
    int index = 0;

    // Rebuilds the difference as step/8, plus step, step/2 and step/4 for each set magnitude bit.
    // At index 0 (step 7), nibble 5 adds 0 + 7 + 1 = 8 to the predictor and moves the index up by
    // 4. Predictor and index are clamped to the 16-bit range and to the table's 89 entries.
    std::int16_t Decode(int nibble)
    {
        const int step = ImaStepTable[index];
        int diff = step >> 3;
        if (nibble & 4) diff += step;
        if (nibble & 2) diff += step >> 1;
        if (nibble & 1) diff += step >> 2;
        predictor += (nibble & 8) ? -diff : diff;
        predictor = std::clamp(predictor, -32768, 32767);
        index = std::clamp(index + ImaIndexTable[nibble & 15], 0, 88);
        return static_cast<std::int16_t>(predictor);
    }
};

bool DecodeIma(const std::uint8_t* data, std::size_t size, int channels, int blockAlign, Pcm& out, std::string& error)
{
    // Each channel's block header takes 4 bytes: a 16-bit first sample, the step index byte and
    // one byte not read here.
    const std::size_t header = 4u * static_cast<std::size_t>(channels);
    // The bytes after the headers must split into whole groups of 4 bytes per channel, since the
    // decoding loop consumes one group per channel on each pass.
    if (blockAlign <= 0 || static_cast<std::size_t>(blockAlign) <= header ||
        (static_cast<std::size_t>(blockAlign) - header) % (4u * static_cast<std::size_t>(channels)) != 0) {
        error = "Invalid IMA ADPCM block alignment.";
        return false;
    }
    // Two samples per data byte, plus the header sample. A mono block of 36 bytes gives 32 * 2 + 1
    // = 65 frames, and a stereo block of 72 gives 64 * 2 / 2 + 1 = 65.
    const std::size_t framesPerBlock = (static_cast<std::size_t>(blockAlign) - header) * 2 / static_cast<std::size_t>(channels) + 1;
    // Only whole blocks are decoded; a trailing partial block is dropped.
    for (std::size_t offset = 0; offset + static_cast<std::size_t>(blockAlign) <= size; offset += static_cast<std::size_t>(blockAlign)) {
        const std::uint8_t* block = data + offset;
        // Fresh state for each block, which starts again from its own header. Two entries suffice
        // because ReadWaveLayout admits only 1 or 2 channels.
        ImaChannel state[2];
        const std::size_t first = out.samples.size();
        out.samples.resize(first + framesPerBlock * static_cast<std::size_t>(channels));
        for (int c = 0; c < channels; ++c) {
            state[c].predictor = static_cast<std::int16_t>(Read16(block + 4 * c));
            // An index byte above 88 is clamped to the table's last entry.
            state[c].index = std::min<int>(block[4 * c + 2], 88);
            out.samples[first + static_cast<std::size_t>(c)] = static_cast<std::int16_t>(state[c].predictor);
        }
        // After the headers, each channel contributes 4 bytes (8 samples) in turn.
        const std::uint8_t* p = block + header;
        std::size_t frame = 1;
        while (p < block + blockAlign) {
            for (int c = 0; c < channels; ++c) {
                for (int i = 0; i < 4; ++i) {
                    const std::uint8_t byte = p[i];
                    // Within a byte, the low nibble is the earlier sample. One channel's four
                    // bytes fill its slot in 8 consecutive frames, starting at frame.
                    out.samples[first + (frame + static_cast<std::size_t>(2 * i)) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = state[c].Decode(byte & 15);
                    out.samples[first + (frame + static_cast<std::size_t>(2 * i + 1)) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = state[c].Decode(byte >> 4);
                }
                p += 4;
            }
            frame += 8;
        }
    }
    return true;
}

}

bool ReadWaveLayout(const std::uint8_t* data, std::size_t size, WaveLayout& out, std::string& error)
{
    // Reset first, so a failed read leaves no fields from an earlier call; format -1 marks a
    // missing format chunk.
    out = WaveLayout{};
    if (!data || size < 12 || Read32(data) != 0x46464952u /* RIFF */ || Read32(data + 8) != 0x45564157u /* WAVE */) {
        error = "Not a RIFF WAVE file.";
        return false;
    }
    std::size_t pos = 12;
    // Chunks are walked while a full 8-byte header remains; a later format or data chunk
    // overwrites what an earlier one set.
    while (pos + 8 <= size) {
        const std::uint32_t id = Read32(data + pos);
        const std::uint32_t length = Read32(data + pos + 4);
        const std::size_t body = pos + 8;
        // How much of the body the image really holds, which may be less than the declared length.
        const std::size_t available = std::min<std::size_t>(length, size - body);
        if (id == 0x20746D66u /* fmt */) {
            if (available < 16) {
                error = "Truncated format chunk.";
                return false;
            }
            out.format = Read16(data + body);
            out.channels = Read16(data + body + 2);
            // Clamped so that a huge rate cannot turn negative as an int; the range check below
            // then refuses it.
            out.rate = static_cast<int>(std::min<std::uint32_t>(Read32(data + body + 4), 0x7FFFFFFFu));
            out.blockAlign = Read16(data + body + 12);
            out.bits = Read16(data + body + 14);
        } else if (id == 0x61746164u /* data */) {
            out.samples = data + body;
            // A data chunk cut short by the end of the file plays what is there.
            out.sampleBytes = available;
        }
        // A chunk that runs past the end of the image is the last one read.
        if (length > size - body)
            break;
        // A body of odd length is followed by one pad byte: a chunk at 12 with length 5 puts the
        // next header at 12 + 8 + 5 + 1 = 26.
        pos = body + length + (length & 1);
    }
    if (out.format < 0 || !out.samples) {
        error = "Missing format or data chunk.";
        return false;
    }
    if (out.channels < 1 || out.channels > 2 || out.rate < 1000 || out.rate > 192000) {
        error = "Unsupported channel count or sample rate.";
        return false;
    }
    return true;
}

bool DecodeWave(const std::uint8_t* data, std::size_t size, Pcm& out, std::string& error)
{
    // out is cleared up front, so on any failure it is left empty.
    out = Pcm{};
    WaveLayout wave;
    if (!ReadWaveLayout(data, size, wave, error))
        return false;
    out.rate = wave.rate;
    out.channels = wave.channels;
    const std::size_t channels = static_cast<std::size_t>(wave.channels);
    // 16-bit data keeps only whole frames: 7 bytes in stereo give 1 frame of 2 samples.
    if (wave.IsPcm16()) {
        out.samples.resize(wave.Pcm16Frames() * channels);
        for (std::size_t i = 0; i < out.samples.size(); ++i)
            out.samples[i] = static_cast<std::int16_t>(Read16(wave.samples + 2 * i));
    } else if (wave.format == 1 && wave.bits == 8) {
        // 8-bit data is unsigned: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512. A
        // trailing partial frame is dropped.
        out.samples.resize(wave.sampleBytes / channels * channels);
        for (std::size_t i = 0; i < out.samples.size(); ++i)
            out.samples[i] = static_cast<std::int16_t>((wave.samples[i] - 128) << 8);
    } else if (wave.format == 0x11 && wave.bits == 4) {
        // DecodeIma appends to out.samples and may set its own error.
        if (!DecodeIma(wave.samples, wave.sampleBytes, wave.channels, wave.blockAlign, out, error))
            return false;
    } else {
        error = "Unsupported sound format.";
        return false;
    }
    // A data chunk too short for one frame, or for one IMA block, ends here.
    if (out.samples.empty()) {
        error = "No sound data.";
        return false;
    }
    return true;
}

Pcm DownmixToMono(const Pcm& in)
{
    // Mono or channel-less input comes back unchanged.
    if (in.channels <= 1)
        return in;
    Pcm out;
    out.rate = in.rate;
    out.channels = 1;
    const std::size_t frames = in.FrameCount();
    out.samples.resize(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        int sum = 0;
        for (int c = 0; c < in.channels; ++c)
            sum += in.samples[f * static_cast<std::size_t>(in.channels) + static_cast<std::size_t>(c)];
        // Integer division truncates toward zero, so samples -1 and 0 average to 0. The sum of two
        // 16-bit values fits in an int.
        out.samples[f] = static_cast<std::int16_t>(sum / in.channels);
    }
    return out;
}

}
