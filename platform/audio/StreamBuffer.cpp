/*
 * Streams sound through one OpenAL source fed from two buffers, each holding one half of a byte
 * array the owner writes. Create checks the format and makes the source and both buffers. Lock
 * hands out bytes, and Unlock copies each fully covered half that is not already queued into its
 * buffer and queues it. Reclaim, run first by Unlock and the queries, takes back the halves the
 * source has finished. queued lists the halves in playing order, nextHalf remembers where a
 * drained source stands, and playing records the caller's wish, so a source that starves starts
 * again once a half is queued. Every method makes the core's context current before its OpenAL
 * calls.
 */
#include "platform/audio/StreamBuffer.h"

#include <algorithm>

#include "platform/audio/AudioFiles.h"
#include "platform/audio/Core.h"
#include "platform/audio/Driver.h"

namespace platform::audio {

std::unique_ptr<StreamBuffer> StreamBuffer::Create(const Driver& driver, int channels, int rate, int bits, std::uint32_t size)
{
    // Bytes per frame: stereo 16-bit gives 4, so size must then be a multiple of 8 and each half
    // holds whole frames.
    const std::uint32_t blockAlign = static_cast<std::uint32_t>(channels * bits / 8);
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate <= 0 || size == 0 || size % (2 * blockAlign) != 0) {
        SetLastError("Unsupported sound buffer format.");
        return nullptr;
    }
    std::unique_ptr<StreamBuffer> buffer(new StreamBuffer());
    buffer->core = driver.GetCore();
    buffer->core->MakeCurrent();
    // Clears any earlier error so that the check after the two generations reports only theirs.
    alGetError();
    alGenSources(1, &buffer->source);
    alGenBuffers(2, buffer->halves);
    if (alGetError() != AL_NO_ERROR) {
        SetLastError("The mixer has no voice for the sound buffer.");
        return nullptr;
    }
    // Relative to the listener, at its position and without roll-off, so the sound is heard at
    // full level wherever the listener is.
    alSourcei(buffer->source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(buffer->source, AL_ROLLOFF_FACTOR, 0.0f);
    alSource3f(buffer->source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    buffer->format = bits == 8 ? (channels == 2 ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8)
                               : (channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16);
    buffer->rate = rate;
    // Filled with silence, so halves queued before any write stay quiet: unsigned 8-bit samples
    // centre on 0x80 and signed 16-bit ones on 0.
    buffer->data.assign(size, bits == 8 ? 0x80 : 0);
    return buffer;
}

StreamBuffer::~StreamBuffer()
{
    if (!core)
        return;
    core->MakeCurrent();
    if (source) {
        alSourceStop(source);
        // Detaches the queued buffers first, since OpenAL does not delete buffers still queued on
        // a source.
        alSourcei(source, AL_BUFFER, 0);
        alDeleteSources(1, &source);
    }
    if (halves[0])
        alDeleteBuffers(2, halves);
}

void StreamBuffer::Reclaim()
{
    core->MakeCurrent();
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    // Unqueues as many buffers as the source reports finished, oldest first, which is the order
    // queued keeps. nextHalf becomes the half after the last one removed.
    while (processed-- > 0 && !queued.empty()) {
        ALuint id = 0;
        alSourceUnqueueBuffers(source, 1, &id);
        nextHalf = (queued.front() + 1) % 2;
        queued.pop_front();
    }
}

std::uint8_t* StreamBuffer::Lock(std::uint32_t offset, std::uint32_t bytes)
{
    // Written so that offset + bytes cannot overflow: a range ending exactly at Size() is
    // accepted, and one a byte beyond it is refused.
    if (offset > data.size() || bytes > data.size() - offset)
        return nullptr;
    return data.data() + offset;
}

void StreamBuffer::Unlock(std::uint32_t offset, std::uint32_t bytes)
{
    Reclaim();
    const std::uint32_t half = Size() / 2;
    for (int h = 0; h < 2; ++h) {
        const std::uint32_t start = static_cast<std::uint32_t>(h) * half;
        // Only halves the range covers whole are handed over. With Size() 8192, Unlock(0, 4096)
        // queues half 0, Unlock(2048, 4096) queues neither and Unlock(0, 8192) queues 0 then 1.
        if (offset > start || offset + bytes < start + half)
            continue;
        bool busy = false;
        for (int q : queued)
            busy = busy || q == h;
        // A half still queued keeps its earlier upload; its new bytes go out on a later Unlock,
        // once Reclaim has taken it back.
        if (busy)
            continue;
        alBufferData(halves[h], format, data.data() + start, static_cast<ALsizei>(half), rate);
        alSourceQueueBuffers(source, 1, &halves[h]);
        queued.push_back(h);
    }
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // A source that ran dry while it waited for this half starts again.
    if (playing && state != AL_PLAYING && !queued.empty())
        alSourcePlay(source);
}

void StreamBuffer::Play()
{
    core->MakeCurrent();
    playing = true;
    // playing is set even with nothing queued, so the first Unlock that queues a half starts the
    // source.
    if (!queued.empty())
        alSourcePlay(source);
}

void StreamBuffer::Stop()
{
    core->MakeCurrent();
    // Pausing keeps the queue and the source's offset, so Play resumes where it stopped.
    alSourcePause(source);
    playing = false;
}

void StreamBuffer::SetCurrentPosition(std::uint32_t position)
{
    // The buffer keeps its bytes: playing goes on from the half holding the position (positions
    // are only ever set to the start of a half).
    core->MakeCurrent();
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    queued.clear();
    const std::uint32_t half = Size() / 2;
    // Position 5000 with halves of 4096 gives first 1: half 1 is queued before half 0 and plays
    // from its start.
    const int first = position >= half ? 1 : 0;
    for (int i = 0; i < 2; ++i) {
        const int h = (first + i) % 2;
        alBufferData(halves[h], format, data.data() + static_cast<std::size_t>(h) * half, static_cast<ALsizei>(half), rate);
        alSourceQueueBuffers(source, 1, &halves[h]);
        queued.push_back(h);
    }
    nextHalf = first;
    if (playing)
        alSourcePlay(source);
}

bool StreamBuffer::IsDrained()
{
    Reclaim();
    // True only while playing: a stopped buffer with an empty queue does not count as drained.
    return playing && queued.empty();
}

std::uint32_t StreamBuffer::GetCurrentPosition()
{
    Reclaim();
    const std::uint32_t half = Size() / 2;
    // With nothing queued, the position is the start of the next half, for example 4096 after half
    // 0 ran out.
    if (queued.empty())
        return static_cast<std::uint32_t>(nextHalf) * half;
    ALint offset = 0;
    alGetSourcei(source, AL_BYTE_OFFSET, &offset);
    // The offset the source reports is kept below one half, so the result stays inside the front
    // half. Front half 1 at offset 100, with halves of 4096, gives 4196.
    const std::uint32_t within = std::min(static_cast<std::uint32_t>(offset), half - 1);
    return static_cast<std::uint32_t>(queued.front()) * half + within;
}

}
