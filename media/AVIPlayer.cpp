/*
 * Plays AVI movie streams into textures, with optional streamed sound. Open checks the file and
 * takes up to MaxStreams audio and video streams. StartVideo sets up a frame decoder and a picture
 * buffer, and also a two-half sound buffer when a driver and an audio stream of the same index
 * exist. Each Update takes the movie time either from the sound's play position or from the device
 * clock between calls. It then decodes the sample at that time into the buffer and copies it into
 * the texture. Close releases all of it and gives the sound system back.
 */
#include "media/AVIPlayer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "media/SoundSystem.h"
#include "platform/audio/Driver.h"
#include "platform/audio/StreamBuffer.h"
#include "platform/os/Path.h"
#include "platform/video/AviResult.h"
#include "renderer/Device.h"

namespace aviresult = platform::video::aviresult;
using platform::video::StreamType;

namespace {

// Larger pictures than this are refused instead of allocated.
constexpr int MaxPictureSide = 8192;

struct ErrorName {
    std::int32_t code;
    const char* name;
};

// Codes of the platform layer and of the player itself, each with the name GetErrorName prints; a
// code not listed gets the generic text there.
constexpr ErrorName ErrorNames[] = {
    {0, "AVIERR_OK"},
    {aviresult::ClassNotRegistered, "REGDB_E_CLASSNOTREG"},
    {aviresult::Memory, "AVIERR_MEMORY"},
    {aviresult::Unsupported, "AVIERR_UNSUPPORTED"},
    {aviresult::BadFormat, "AVIERR_BADFORMAT"},
    {aviresult::Internal, "AVIERR_INTERNAL"},
    {aviresult::BadFlags, "AVIERR_BADFLAGS"},
    {aviresult::BadParam, "AVIERR_BADPARAM"},
    {aviresult::BadSize, "AVIERR_BADSIZE"},
    {aviresult::BadHandle, "AVIERR_BADHANDLE"},
    {aviresult::FileRead, "AVIERR_FILEREAD"},
    {aviresult::FileWrite, "AVIERR_FILEWRITE"},
    {aviresult::FileOpen, "AVIERR_FILEOPEN"},
    {aviresult::Compressor, "AVIERR_COMPRESSOR"},
    {aviresult::NoCompressor, "AVIERR_NOCOMPRESSOR"},
    {aviresult::ReadOnly, "AVIERR_READONLY"},
    {aviresult::NoData, "AVIERR_NODATA"},
    {aviresult::BufferTooSmall, "AVIERR_BUFFERTOOSMALL"},
    {aviresult::CantCompress, "AVIERR_CANTCOMPRESS"},
    {aviresult::UserAbort, "AVIERR_USERABORT"},
    {aviresult::Error, "AVIERR_ERROR"},
    {AVIPlayer::AVIPLAYERR_NOMOREFRAMES, "AVIPLAYERR_NOMOREFRAMES"},
    {AVIPlayer::AVIPLAYERR_INVALIDSTREAM, "AVIPLAYERR_INVALIDSTREAM"},
    {AVIPlayer::AVIPLAYERR_GETFRAMEOPENFAIL, "AVIPLAYERR_GETFRAMEOPENFAIL"},
    {AVIPlayer::AVIPLAYERR_NOSUCHFILE, "AVIPLAYERR_NOSUCHFILE"},
    {AVIPlayer::AVIPLAYERR_LOOPED, "AVIPLAYERR_LOOPED"},
    {AVIPlayer::AVIPLAYERR_NOTINIT, "AVIPLAYERR_NOTINIT"},
};

// The pixel layout the decoder writes for a texture of the given depth: 16-bit textures get the
// masks their format names, 5-5-5 or 4-4-4, and any other 16-bit format gets 5-6-5; 24 and 32 bits
// carry only the depth.
platform::video::PixelLayout LayoutFor(int bits, int format)
{
    platform::video::PixelLayout layout;
    layout.bitsPerPixel = bits;
    if (bits == 16) {
        if (format == FormatX1R5G5B5 || format == FormatA1R5G5B5)
            layout = {16, 0x7C00, 0x03E0, 0x001F};
        else if (format == FormatX4R4G4B4 || format == FormatA4R4G4B4)
            layout = {16, 0x0F00, 0x00F0, 0x000F};
        else
            layout = {16, 0xF800, 0x07E0, 0x001F};
    }
    return layout;
}

}

AVIPlayer::AVIPlayer() = default;

AVIPlayer::~AVIPlayer() { Close(); }

const char* AVIPlayer::GetErrorName(std::int32_t code)
{
    for (const ErrorName& entry : ErrorNames)
        if (entry.code == code)
            return entry.name;
    return "Unknown AVI File error.";
}

// Any earlier movie is closed first, so a failed open leaves the player empty. The driver is used
// only when the sound system's Release returns 0 and it has one; Close later calls Reacquire on
// it. A null path, a path that does not resolve or a file fopen cannot read gives
// AVIPLAYERR_NOSUCHFILE before the AVI layer is asked.
std::int32_t AVIPlayer::Open(const char* path, SoundSystem* sound, platform::os::Window* ownerWindow)
{
    Close();
    soundSystem = sound;
    window = ownerWindow;
    if (soundSystem && soundSystem->Release() == 0 && soundSystem->GetDriver())
        output = soundSystem->GetDriver();

    const std::optional<std::string> resolved = path ? platform::os::ResolvePath(path) : std::nullopt;
    std::FILE* probe = resolved ? std::fopen(resolved->c_str(), "rb") : nullptr;
    if (!probe)
        return Result(AVIPLAYERR_NOSUCHFILE);
    std::fclose(probe);

    std::int32_t code = aviresult::Ok;
    file = platform::video::AviFile::Open(resolved->c_str(), code);
    // The AVI layer's own code is returned, with the sound system given back by Close.
    if (!file) {
        Close();
        return Result(code);
    }
    // Streams are taken by index until the first missing one, at most MaxStreams of each kind. The
    // count is the number found, and the missing stream's code is dropped, so a file with no
    // streams still opens with Ok. Audio stream i is later paired with video stream i.
    for (audioCount = 0; audioCount < MaxStreams; ++audioCount) {
        platform::video::AviStream* stream = file->GetStream(StreamType::Audio, audioCount, code);
        if (!stream)
            break;
        audio[audioCount].stream = stream;
        audio[audioCount].format = stream->AudioFormat();
    }
    for (videoCount = 0; videoCount < MaxStreams; ++videoCount) {
        platform::video::AviStream* stream = file->GetStream(StreamType::Video, videoCount, code);
        if (!stream)
            break;
        video[videoCount].stream = stream;
        video[videoCount].format = stream->Format();
    }
    return Result(aviresult::Ok);
}

void AVIPlayer::Close()
{
    // Sound buffers are stopped and freed before the driver is let go and the sound system
    // reacquired.
    for (int i = 0; i < MaxStreams; ++i) {
        ReleaseSound(i);
        audio[i] = AudioTrack{};
    }
    output = nullptr;
    if (soundSystem)
        soundSystem->Reacquire();
    soundSystem = nullptr;
    window = nullptr;
    // The tracks, which hold stream pointers taken from the file, are cleared before the file is
    // released.
    for (int i = 0; i < MaxStreams; ++i)
        video[i] = VideoTrack{};
    file.reset();
    audioCount = 0;
    videoCount = 0;
}

// Frees the buffer and its read copy; HasSound is then false, so Update runs that video on the
// device clock.
void AVIPlayer::ReleaseSound(int stream)
{
    AudioTrack& track = audio[stream];
    if (track.buffer)
        track.buffer->Stop();
    track.buffer.reset();
    track.readBuffer.clear();
    track.readBuffer.shrink_to_fit();
    track.playing = false;
    track.toggle = 0;
    track.readPosition = 0;
}

// Checks against MaxStreams, not against the number of audio streams found; the slots past it have
// no buffer.
bool AVIPlayer::HasSound(int stream) const
{
    return stream >= 0 && stream < MaxStreams && audio[stream].buffer != nullptr;
}

// The pointer refers into the track table and stays valid until Close or another Open; Result
// records the outcome as a side effect.
const platform::video::VideoFormat* AVIPlayer::GetVideoFormat(int stream)
{
    if (stream < 0 || stream >= videoCount) {
        Result(AVIPLAYERR_INVALIDSTREAM);
        return nullptr;
    }
    Result(aviresult::Ok);
    return &video[stream].format;
}

// A started stream is stopped first, even when the new texture or size is then refused. The
// picture buffer is laid out at the texture's depth, with each row padded to four bytes: width 101
// at 24 bits gives (2424 + 31) / 32 * 4 = 304 bytes instead of 303.
std::int32_t AVIPlayer::StartVideo(int stream, D3DBitmap* texture, int width, int height)
{
    if (stream < 0 || stream >= videoCount)
        return Result(AVIPLAYERR_INVALIDSTREAM);
    if (video[stream].started)
        StopVideo(stream);
    if (!texture || width <= 0 || height <= 0 || width > MaxPictureSide || height > MaxPictureSide)
        return Result(aviresult::BadParam);
    const int bits = texture->GetBitsPerPixel();
    if (bits != 16 && bits != 24 && bits != 32)
        return Result(aviresult::BadFormat);

    VideoTrack& track = video[stream];
    track.decoder = platform::video::FrameDecoder::Open(*track.stream);
    if (!track.decoder)
        return Result(AVIPLAYERR_GETFRAMEOPENFAIL);
    track.layout = LayoutFor(bits, texture->GetFormat());
    track.targetWidth = width;
    track.targetHeight = height;
    track.bitsPerPixel = bits;
    track.pitch = (width * bits + 31) / 32 * 4;
    track.dib.assign(static_cast<std::size_t>(track.pitch) * static_cast<std::size_t>(height), 0);
    // endTime is in ms, as the 2000 comparison and the scaling by 1000 below use it.
    track.length = track.stream->Length();
    track.endTime = track.stream->SampleToTime(track.stream->Start() + track.length);
    track.currentTime = 0;
    track.lastSample = 0;
    track.haveFrame = false;
    track.lastCopy = {};
    // -1 marks a clock not yet started. While sound drives the movie, Update turns it into 0, and
    // into -2 once that sound has ended.
    track.lastClock = -1;

    // The buffer holds two seconds of sound, or the whole movie when it is shorter, rounded down
    // to whole pairs of blocks: 22050 Hz mono 8-bit with endTime 999 gives 22027 bytes, rounded to
    // 22026.
    if (output && stream < audioCount) {
        AudioTrack& sound = audio[stream];
        const platform::video::WaveFormat& format = sound.format;
        sound.length = sound.stream->Length();
        std::uint32_t size = 2 * format.averageBytesPerSecond;
        if (track.endTime < 2000)
            size = static_cast<std::uint32_t>(static_cast<std::uint64_t>(track.endTime) * format.averageBytesPerSecond / 1000);
        // Each half must hold whole sample blocks, or the refills drift out of step.
        const std::uint32_t unit = 2u * std::max<std::uint32_t>(format.blockAlign, 1);
        size = std::max(size / unit * unit, unit);
        sound.bufferSize = size;
        sound.playing = false;
        sound.toggle = 0;
        sound.readPosition = 0;
        sound.earlierPasses = 0;
        const int channels = std::max<int>(format.channels, 1);
        // Bits per sample come from the block: 4-byte blocks over 2 channels give 16. When Create
        // fails, the track has no buffer and the video runs on the device clock.
        sound.buffer = platform::audio::StreamBuffer::Create(*output, channels, static_cast<int>(format.samplesPerSecond),
                                                             format.blockAlign / channels * 8, size);
        if (sound.buffer)
            sound.readBuffer.assign(size, 0);
    }
    track.started = true;
    return Result(aviresult::Ok);
}

std::int32_t AVIPlayer::StartVideoAtTextureSize(int stream, D3DBitmap* texture)
{
    if (!texture)
        return Result(aviresult::BadParam);
    return StartVideo(stream, texture, texture->GetWidth(), texture->GetHeight());
}

// With sound, the movie time is the sound's play position. The first call after a start restarts
// the sound, and a -2 left by Present ends every later call at once. Without sound, the time moves
// on by the device clock between calls: the first call moves it by 0, and a null device keeps it
// still.
std::int32_t AVIPlayer::Update(int stream, Device* device, D3DBitmap* texture, int x, int y, int width, int height, bool loop)
{
    if (stream < 0 || stream >= videoCount)
        return Result(AVIPLAYERR_INVALIDSTREAM);
    VideoTrack& track = video[stream];
    if (HasSound(stream)) {
        bool restart = false;
        if (track.lastClock == -1) {
            track.lastClock = 0;
            restart = true;
        } else if (track.lastClock == -2) {
            return Result(AVIPLAYERR_NOMOREFRAMES);
        }
        const std::int32_t time = StreamAudio(stream, restart, loop);
        if (time >= 0)
            return ShowFrameAt(stream, time, texture, x, y, width, height, loop);
        // The sound track broke: the rest of the movie runs on the device clock, silent.
        ReleaseSound(stream);
        track.lastClock = -1;
    }
    const std::int32_t now = device ? device->GetTime() : 0;
    const std::int32_t elapsed = track.lastClock < 0 ? 0 : now - track.lastClock;
    track.lastClock = now;
    return AdvanceFrame(stream, elapsed, texture, x, y, width, height, loop);
}

// Draws the whole picture at the texture's origin.
std::int32_t AVIPlayer::UpdateFullFrame(int stream, Device* device, D3DBitmap* texture, bool loop)
{
    if (stream < 0 || stream >= videoCount)
        return Result(AVIPLAYERR_INVALIDSTREAM);
    return Update(stream, device, texture, 0, 0, video[stream].targetWidth, video[stream].targetHeight, loop);
}

std::int32_t AVIPlayer::AdvanceFrame(int stream, std::int32_t elapsed, D3DBitmap* texture, int x, int y, int width, int height, bool loop)
{
    return Present(stream, false, elapsed, texture, x, y, width, height, loop);
}

std::int32_t AVIPlayer::ShowFrameAt(int stream, std::int32_t time, D3DBitmap* texture, int x, int y, int width, int height, bool loop)
{
    return Present(stream, true, time, texture, x, y, width, height, loop);
}

// With absolute, time is the movie time in ms taken from the sound; otherwise it is a step added
// to the time, and a negative step counts as 0. A stepped track already at its end without loop
// stops its sound and reports the end again.
std::int32_t AVIPlayer::Present(int stream, bool absolute, std::int32_t time, D3DBitmap* texture, int x, int y, int width, int height, bool loop)
{
    if (stream < 0 || stream >= videoCount)
        return Result(AVIPLAYERR_INVALIDSTREAM);
    VideoTrack& track = video[stream];
    if (!track.started)
        return Result(AVIPLAYERR_NOTINIT);
    if (absolute) {
        track.currentTime = time;
    } else {
        if (track.currentTime >= track.endTime && !loop) {
            StopAudio(stream);
            return Result(AVIPLAYERR_NOMOREFRAMES);
        }
        track.currentTime += std::max(time, 0);
    }
    std::int32_t result = aviresult::Ok;
    bool finished = false;
    // At or past the end, a looping track starts again at 0 with the excess dropped and reports
    // AVIPLAYERR_LOOPED. Otherwise the time is held at the end, and nothing more is decoded or
    // copied.
    if (track.currentTime >= track.endTime) {
        if (loop) {
            result = AVIPLAYERR_LOOPED;
            track.currentTime = 0;
        } else {
            result = AVIPLAYERR_NOMOREFRAMES;
            track.currentTime = track.endTime;
            finished = true;
        }
    }
    if (!finished) {
        const std::int32_t sample = track.stream->TimeToSample(track.currentTime);
        // A sample is decoded only when it changed, while it is sample 0 (so a restart redraws) or
        // when no picture has been made yet. It is drawn at no more than the size StartVideo set.
        // lastSample moves on even when Decode fails, which leaves the last picture in place.
        if (sample != track.lastSample || sample == 0 || !track.haveFrame) {
            const int drawWidth = std::min(width, track.targetWidth), drawHeight = std::min(height, track.targetHeight);
            if (track.decoder->Decode(sample)) {
                // A whole picture decoded ahead is taken as it is: every byte a copy reads is drawn.
                const bool whole = drawWidth == track.targetWidth && drawHeight == track.targetHeight;
                if (!whole || !track.decoder->TakeDrawn(track.dib, track.pitch, drawWidth, drawHeight, track.layout))
                    track.decoder->Draw(track.dib.data(), track.pitch, drawWidth, drawHeight, track.layout);
                track.haveFrame = true;
                // The picture count tells CopyToTexture that the buffer holds something new.
                ++track.picture;
            }
            track.lastSample = sample;
            // The next frame is decoded while this one is shown.
            if (sample + 1 < track.length)
                track.decoder->DecodeAhead(sample + 1, track.pitch, drawWidth, drawHeight, track.layout);
        }
    }
    if (finished && HasSound(stream)) {
        // With sound, the -2 stops later Updates before they touch the sound again.
        track.lastClock = -2;
        StopAudio(stream);
    }
    // Returns the copy's error, or else Ok or AVIPLAYERR_LOOPED. The end, and a track that has not
    // yet decoded a picture, give AVIPLAYERR_NOMOREFRAMES.
    if (track.haveFrame && !finished) {
        const std::int32_t copied = CopyToTexture(track, texture, x, y, width, height);
        if (copied != aviresult::Ok)
            return Result(copied);
        return Result(result);
    }
    return Result(AVIPLAYERR_NOMOREFRAMES);
}

// Copies from the buffer's top-left corner to x, y in the texture. A copy with the same texture,
// rectangle and picture as the last one is skipped, so Updates between frames do not lock the
// texture.
std::int32_t AVIPlayer::CopyToTexture(VideoTrack& track, D3DBitmap* texture, int x, int y, int width, int height)
{
    if (!texture || x < 0 || y < 0)
        return aviresult::BadParam;
    const VideoTrack::Copy copy{texture, x, y, width, height, track.picture};
    if (copy == track.lastCopy)
        return aviresult::Ok;
    // Clipped to the picture and to the texture, so neither is read or written past its end.
    const int rows = std::min({height, track.targetHeight, texture->GetHeight() - y});
    const int columns = std::min({width, track.targetWidth, texture->GetWidth() - x});
    if (rows <= 0 || columns <= 0)
        return aviresult::Ok;
    auto* pixels = static_cast<std::uint8_t*>(texture->Lock(true));
    if (!pixels)
        return aviresult::BadHandle;
    const int texturePitch = texture->GetPitch();
    const int textureBytes = texture->GetBitsPerPixel() / 8;
    const int dibBytes = track.bitsPerPixel / 8;
    // Each row copies the columns times the smaller of the two pixel sizes; the buffer's depth was
    // taken from the texture StartVideo was given.
    const std::size_t rowBytes = static_cast<std::size_t>(columns) * static_cast<std::size_t>(std::min(dibBytes, textureBytes));
    for (int row = 0; row < rows; ++row)
        std::memcpy(pixels + static_cast<std::ptrdiff_t>(y + row) * texturePitch + static_cast<std::ptrdiff_t>(x) * textureBytes,
                    track.dib.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(track.pitch), rowBytes);
    texture->Unlock();
    track.lastCopy = copy;
    return aviresult::Ok;
}

// Reads sound from readPosition into the start of readBuffer until bytes are held, and returns the
// count. The count is short at the end of a track that does not loop, and -1 on any other read
// error. FileRead is taken as the end of the track: with loop, reading goes on from sample 0.
std::int32_t AVIPlayer::FillFromStream(AudioTrack& track, std::uint32_t bytes, bool loop)
{
    std::uint32_t held = 0;
    bool wrapped = false;
    while (held < bytes) {
        std::int32_t got = 0, samples = 0;
        const std::int32_t code = track.stream->Read(track.readPosition, -1, track.readBuffer.data() + held,
                                                     static_cast<std::int32_t>(bytes - held), &got, &samples);
        if (code == aviresult::FileRead) {
            // A track that ends twice in one fill has nothing left to give.
            if (!loop || wrapped || track.length <= 0)
                break;
            track.readPosition = 0;
            wrapped = true;
            continue;
        }
        if (code != aviresult::Ok)
            return -1;
        if (got <= 0)
            break;
        wrapped = false;
        track.readPosition += samples;
        held += static_cast<std::uint32_t>(got);
    }
    return static_cast<std::int32_t>(held);
}

// Stops the buffer, fills it whole and plays it from the start of half firstHalf. Bytes the read
// did not fill stay silent, 0x80 for 8-bit sound and 0 otherwise. With a buffer of 8 bytes and
// firstHalf 1, read bytes 0 to 3 go to offset 4 and bytes 4 to 7 to offset 0; a read of 5 bytes
// fills 4 bytes there and 1 here.
bool AVIPlayer::RefillAll(AudioTrack& track, int firstHalf, bool loop)
{
    const std::int32_t got = FillFromStream(track, track.bufferSize, loop);
    if (got < 0)
        return false;
    platform::audio::StreamBuffer& buffer = *track.buffer;
    const std::uint32_t half = track.bufferSize / 2;
    const std::uint8_t silence = track.format.bitsPerSample == 8 ? 0x80 : 0;
    buffer.Stop();
    std::uint8_t* bytes = buffer.Lock(0, track.bufferSize);
    std::memset(bytes, silence, track.bufferSize);
    // The sound read comes in playing order: the first half of it into the half played first.
    for (int part = 0; part < 2; ++part) {
        const std::uint32_t from = static_cast<std::uint32_t>(part) * half;
        const std::uint32_t length = std::min(half, static_cast<std::uint32_t>(got) - std::min(from, static_cast<std::uint32_t>(got)));
        std::memcpy(bytes + static_cast<std::size_t>((firstHalf + part) % 2) * half, track.readBuffer.data() + from, length);
    }
    buffer.Unlock(0, track.bufferSize);
    buffer.SetCurrentPosition(static_cast<std::uint32_t>(firstHalf) * half);
    buffer.Play();
    return true;
}

// Keeps the two-half buffer fed and returns the play position in ms. It returns -1, with the sound
// stopped, when the track has no buffer or a read fails. toggle names the half the play cursor
// should be in; once the cursor is found in the other half, the half just left is refilled and
// toggle flips.
std::int32_t AVIPlayer::StreamAudio(int stream, bool restart, bool loop)
{
    if (stream < 0 || stream >= MaxStreams || !audio[stream].buffer)
        return -1;
    AudioTrack& track = audio[stream];
    platform::audio::StreamBuffer& buffer = *track.buffer;
    const std::uint8_t silence = track.format.bitsPerSample == 8 ? 0x80 : 0;
    if (restart) {
        buffer.Stop();
        track.playing = false;
        track.toggle = 0;
        track.readPosition = 0;
    }
    std::uint32_t cursor = 0;
    if (!track.playing) {
        if (!RefillAll(track, 0, loop)) {
            StopAudio(stream);
            return -1;
        }
        track.earlierPasses = 0;
        track.playing = true;
        track.toggle = 0;
    } else if (buffer.IsDrained()) {
        // The game stayed away longer than the whole buffer (a stalled or overloaded machine): both
        // halves were heard and the mixer stopped at the start of the half the toggle names, which
        // reads like no time passed. The lap it played is counted, and the sound goes on from
        // there, or the clock would stand still for ever.
        track.earlierPasses += track.bufferSize / track.format.blockAlign;
        if (!RefillAll(track, track.toggle, loop)) {
            StopAudio(stream);
            return -1;
        }
        cursor = static_cast<std::uint32_t>(track.toggle) * (track.bufferSize / 2);
    } else {
        cursor = buffer.GetCurrentPosition();
        const std::uint32_t half = track.bufferSize / 2;
        if ((cursor >= half ? 1 : 0) != track.toggle) {
            // Crossing back into the first half completes a lap, and its length in blocks is added
            // to earlierPasses.
            if (cursor < half)
                track.earlierPasses += track.bufferSize / track.format.blockAlign;
            const std::int32_t got = FillFromStream(track, half, loop);
            if (got < 0) {
                StopAudio(stream);
                return -1;
            }
            const std::uint32_t offset = track.toggle == 1 ? half : 0;
            std::uint8_t* bytes = buffer.Lock(offset, half);
            std::memset(bytes, silence, half);
            std::memcpy(bytes, track.readBuffer.data(), static_cast<std::size_t>(got));
            buffer.Unlock(offset, half);
            track.toggle ^= 1;
        }
    }
    // With loop, the counts are kept within the track's length, so the movie time starts again
    // with the sound.
    if (loop && track.length > 0 && track.earlierPasses > track.length)
        track.earlierPasses %= track.length;
    // Blocks played so far, turned into ms: at 22050 Hz 8-bit mono, one lap of 44100 bytes done
    // and the cursor at 1000 give 45100 blocks, 2045 ms.
    std::int64_t played = cursor / track.format.blockAlign + track.earlierPasses;
    if (loop && track.length > 0 && played > track.length)
        played %= track.length;
    return static_cast<std::int32_t>(played * 1000 / std::max<std::uint32_t>(track.format.samplesPerSecond, 1));
}

// Stops the sound but keeps its buffer, so HasSound stays true and the next StreamAudio refills
// from sample 0.
void AVIPlayer::StopAudio(int stream)
{
    if (stream < 0 || stream >= MaxStreams)
        return;
    AudioTrack& track = audio[stream];
    if (track.buffer)
        track.buffer->Stop();
    track.playing = false;
    track.toggle = 0;
    track.readPosition = 0;
}

// Frees the picture buffer, the decoder and the paired sound, if any; Present then reports
// AVIPLAYERR_NOTINIT until StartVideo runs again.
std::int32_t AVIPlayer::StopVideo(int stream)
{
    if (stream < 0 || stream >= videoCount)
        return Result(AVIPLAYERR_INVALIDSTREAM);
    if (stream < audioCount)
        ReleaseSound(stream);
    VideoTrack& track = video[stream];
    track.started = false;
    track.dib.clear();
    track.dib.shrink_to_fit();
    track.decoder.reset();
    track.haveFrame = false;
    track.lastCopy = {};
    return Result(aviresult::Ok);
}
