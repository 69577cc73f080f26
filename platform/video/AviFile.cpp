/*
 * Opens an AVI file through the loaded FFmpeg library and reads all of it at once. Audio streams
 * are decoded in full to 16-bit PCM, while video streams are stored as compressed packets indexed
 * by frame number. AviStream answers length, time and read queries from that stored data.
 * FrameDecoder decodes video frames on demand, either continuing from the last frame it decoded or
 * starting again from the nearest key frame. It can also decode and draw one frame ahead on a
 * thread of its own, and each call that touches the decoder first waits for that thread's job to
 * end.
 */
#include "platform/video/AviFile.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/video/AviResult.h"
#include "platform/video/FfmpegState.h"

namespace platform::video {
namespace {

// At most five streams of each type are kept; further audio or video streams are ignored, and a
// sound stream that fails to open does not use up a place.
constexpr int MaxStreamsPerType = 5;

// Decodes a whole sound stream to interleaved signed 16-bit PCM of at most two channels.
class SoundReader {
public:
    explicit SoundReader(const FfmpegLibrary& ff) : ff(ff) {}
    SoundReader(const SoundReader&) = delete;
    SoundReader& operator=(const SoundReader&) = delete;

    // Opens a decoder, plus a resampler that turns the samples into S16 at the same rate with one
    // or two channels, then fills in the wave format. On any failure it returns false, and the
    // destructor frees whatever had been allocated so far.
    bool Begin(const AVStream* stream, StreamData& data)
    {
        const AVCodec* codec = ff.avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec)
            return false;
        context = ff.avcodec_alloc_context3(codec);
        if (!context || ff.avcodec_parameters_to_context(context, stream->codecpar) < 0 || ff.avcodec_open2(context, codec, nullptr) < 0)
            return false;
        // Mono stays mono, and more channels are mixed down to stereo by the resampler: six
        // channels give 2, with blockAlign 4.
        const int channels = std::clamp(context->ch_layout.nb_channels, 1, 2);
        if (context->sample_rate <= 0)
            return false;
        ff.av_channel_layout_default(&outLayout, channels);
        if (ff.swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_S16, context->sample_rate, &context->ch_layout,
                                context->sample_fmt, context->sample_rate, 0, nullptr) < 0 ||
            ff.swr_init(resampler) < 0)
            return false;
        frame = ff.av_frame_alloc();
        if (!frame)
            return false;
        target = &data;
        data.type = StreamType::Audio;
        data.wave.formatTag = 1;
        data.wave.channels = static_cast<std::uint16_t>(channels);
        data.wave.samplesPerSecond = static_cast<std::uint32_t>(context->sample_rate);
        data.wave.bitsPerSample = 16;
        data.wave.blockAlign = static_cast<std::uint16_t>(channels * 2);
        data.wave.averageBytesPerSecond = data.wave.samplesPerSecond * data.wave.blockAlign;
        // One tick per sample frame, so at 22050 Hz sample 22050 falls at 1000 ms.
        data.timeBase = AVRational{1, context->sample_rate};
        return true;
    }
    // Sends one packet and drains every frame the decoder has ready, appending the converted PCM
    // to the target; a null packet puts the decoder into draining so that it gives up its last
    // frames.
    void Feed(const AVPacket* packet)
    {
        if (ff.avcodec_send_packet(context, packet) < 0)
            return; // a damaged packet is skipped
        while (ff.avcodec_receive_frame(context, frame) >= 0) {
            // This is an upper bound that includes samples the resampler still holds; the buffer
            // grows to it first and is then cut back to what swr_convert wrote, or to nothing if
            // the conversion fails.
            const int outSamples = ff.swr_get_out_samples(resampler, frame->nb_samples);
            if (outSamples < 0)
                continue; // a frame the resampler refuses is skipped
            std::vector<std::uint8_t>& pcm = target->pcm;
            const std::size_t at = pcm.size();
            pcm.resize(at + static_cast<std::size_t>(outSamples) * target->wave.blockAlign);
            std::uint8_t* out = pcm.data() + at;
            const int got = ff.swr_convert(resampler, &out, outSamples, const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
            pcm.resize(at + static_cast<std::size_t>(std::max(got, 0)) * target->wave.blockAlign);
        }
    }
    // Must follow the last Feed. Length counts sample frames: 88200 bytes at blockAlign 4 gives
    // 22050.
    void Finish()
    {
        Feed(nullptr);
        target->length = static_cast<std::int32_t>(target->pcm.size() / target->wave.blockAlign);
    }
    // The FFmpeg free calls accept members that are still null, so a Begin that failed part way
    // through is also cleaned up.
    ~SoundReader()
    {
        ff.av_frame_free(&frame);
        ff.swr_free(&resampler);
        ff.av_channel_layout_uninit(&outLayout);
        ff.avcodec_free_context(&context);
    }

private:
    const FfmpegLibrary& ff;
    AVCodecContext* context = nullptr;
    SwrContext* resampler = nullptr;
    AVFrame* frame = nullptr;
    AVChannelLayout outLayout{};
    StreamData* target = nullptr;
};

// Closes the demuxer on every return from Open.
struct FormatCloser {
    const FfmpegLibrary& ff;
    AVFormatContext* context = nullptr;
    ~FormatCloser() { ff.avformat_close_input(&context); }
};

// Deleter that frees the reading packet on every return from Open.
struct PacketFree {
    const FfmpegLibrary* library;
    void operator()(AVPacket* packet) const { library->av_packet_free(&packet); }
};

}

AviStream::AviStream(std::unique_ptr<StreamData> streamData) : data(std::move(streamData)) {}
AviStream::~AviStream() = default;

StreamType AviStream::Type() const { return data->type; }
std::int32_t AviStream::Length() const { return data->length; }
const WaveFormat& AviStream::AudioFormat() const { return data->wave; }
const VideoFormat& AviStream::Format() const { return data->video; }

// Milliseconds, rounded down, computed as sample × 1000 × num / den; with a time base of 1/15,
// frame 7 gives 466 ms.
std::int32_t AviStream::SampleToTime(std::int32_t sample) const
{
    return static_cast<std::int32_t>(data->ff.av_rescale_rnd(sample, 1000LL * data->timeBase.num, data->timeBase.den, AV_ROUND_DOWN));
}

// Inverse of SampleToTime, also rounded down: at 1/15, 500 ms gives frame 7 (7.5), and negative
// times give 0.
std::int32_t AviStream::TimeToSample(std::int32_t time) const
{
    if (time < 0)
        return 0;
    return static_cast<std::int32_t>(data->ff.av_rescale_rnd(time, data->timeBase.den, 1000LL * data->timeBase.num, AV_ROUND_DOWN));
}

// Copies whole sample frames of PCM starting at start, limited by how many fit in bufferBytes, how
// many remain and, when it is not negative, count. For example, blockAlign 4, bufferBytes 1000,
// start 22000 of 22050 and count -1 copy 50 frames (200 bytes). Only audio can be read, a start
// outside the stream gives FileRead, and fewer than one frame gives BufferTooSmall.
std::int32_t AviStream::Read(std::int32_t start, std::int32_t count, void* buffer, std::int32_t bufferBytes,
                             std::int32_t* bytesRead, std::int32_t* samplesRead) const
{
    if (bytesRead)
        *bytesRead = 0;
    if (samplesRead)
        *samplesRead = 0;
    if (data->type != StreamType::Audio || !buffer || bufferBytes < 0)
        return aviresult::BadParam;
    if (start < 0 || start >= data->length)
        return aviresult::FileRead;
    const std::int32_t block = data->wave.blockAlign;
    std::int32_t samples = std::min(bufferBytes / block, data->length - start);
    // A count of 0 also ends as BufferTooSmall.
    if (count >= 0)
        samples = std::min(samples, count);
    if (samples <= 0)
        return aviresult::BufferTooSmall;
    std::memcpy(buffer, data->pcm.data() + static_cast<std::size_t>(start) * static_cast<std::size_t>(block),
                static_cast<std::size_t>(samples) * static_cast<std::size_t>(block));
    if (bytesRead)
        *bytesRead = samples * block;
    if (samplesRead)
        *samplesRead = samples;
    return aviresult::Ok;
}

AviFile::~AviFile() = default;

// The result receives an aviresult code, and on failure the call returns null. Every packet is
// read once: audio is decoded as it arrives and video packets are stored, so nothing afterwards
// reads the file again.
std::unique_ptr<AviFile> AviFile::Open(const char* path, std::int32_t& result)
{
    std::string unavailable;
    const FfmpegLibrary* library = LoadFfmpeg(unavailable);
    if (!library) {
        // As the system's AVI services answered where they were not installed.
        std::fprintf(stderr, "%s\n", unavailable.c_str());
        result = aviresult::ClassNotRegistered;
        return nullptr;
    }
    const FfmpegLibrary& ff = *library;
    QuietLibraryLog(ff);
    FormatCloser format{ff};
    if (!path || ff.avformat_open_input(&format.context, path, nullptr, nullptr) < 0) {
        result = aviresult::FileOpen;
        return nullptr;
    }
    // Only demuxers whose name contains "avi" are accepted, so other containers that FFmpeg could
    // open are refused as BadFormat.
    if (!std::strstr(format.context->iformat->name, "avi") || ff.avformat_find_stream_info(format.context, nullptr) < 0) {
        result = aviresult::BadFormat;
        return nullptr;
    }
    std::unique_ptr<AviFile> file(new AviFile());
    // Indexed by the container's stream number; null marks a stream left out, and readers holds a
    // sound decoder only at audio indices.
    std::vector<StreamData*> byIndex(format.context->nb_streams, nullptr);
    std::vector<std::unique_ptr<SoundReader>> readers(format.context->nb_streams);
    std::vector<std::unique_ptr<StreamData>> audio, video;
    for (unsigned i = 0; i < format.context->nb_streams; ++i) {
        const AVStream* stream = format.context->streams[i];
        // Streams that are skipped by continue drop their data when this goes out of scope.
        auto data = std::make_unique<StreamData>(ff);
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && audio.size() < MaxStreamsPerType) {
            auto reader = std::make_unique<SoundReader>(ff);
            // A sound track no decoder takes is left out: the movie plays silent.
            if (!reader->Begin(stream, *data))
                continue;
            readers[i] = std::move(reader);
            byIndex[i] = data.get();
            audio.push_back(std::move(data));
        } else if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && video.size() < MaxStreamsPerType) {
            // Frame numbers and times both come from the time base, so a video stream needs one
            // that is positive, as well as a size.
            if (stream->codecpar->width <= 0 || stream->codecpar->height <= 0 || stream->time_base.num <= 0 || stream->time_base.den <= 0)
                continue;
            data->type = StreamType::Video;
            data->timeBase = stream->time_base;
            data->parameters = ff.avcodec_parameters_alloc();
            if (!data->parameters || ff.avcodec_parameters_copy(data->parameters, stream->codecpar) < 0)
                continue;
            data->video.width = stream->codecpar->width;
            data->video.height = stream->codecpar->height;
            // 24 bits is assumed when the container gives no depth.
            data->video.bitCount = static_cast<std::uint16_t>(stream->codecpar->bits_per_coded_sample > 0 ? stream->codecpar->bits_per_coded_sample : 24);
            data->video.compression = stream->codecpar->codec_tag;
            byIndex[i] = data.get();
            video.push_back(std::move(data));
        }
    }

    const std::unique_ptr<AVPacket, PacketFree> packet(ff.av_packet_alloc(), PacketFree{&ff});
    if (!packet) {
        result = aviresult::Memory;
        return nullptr;
    }
    std::vector<std::int64_t> nextFrame(format.context->nb_streams, 0);
    // A broken file ends the reading where it breaks; what was read plays.
    while (ff.av_read_frame(format.context, packet.get()) >= 0) {
        const int index = packet->stream_index;
        StreamData* data = index >= 0 && static_cast<unsigned>(index) < byIndex.size() ? byIndex[static_cast<std::size_t>(index)] : nullptr;
        if (data && data->type == StreamType::Audio) {
            readers[static_cast<std::size_t>(index)]->Feed(packet.get());
        } else if (data) {
            // The frame number is the pts, else the dts, else one past the last frame stored for
            // this stream, so packets without time stamps after frame 9 go to 10, 11 and so on.
            // Each slot is one tick of the stream's time base.
            std::int64_t frame = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts != AV_NOPTS_VALUE ? packet->dts : nextFrame[static_cast<std::size_t>(index)];
            // Frame numbers are bounded so a damaged time stamp cannot ask for huge tables.
            if (frame >= 0 && frame < (1 << 22)) {
                if (static_cast<std::size_t>(frame) >= data->frames.size())
                    data->frames.resize(static_cast<std::size_t>(frame) + 1);
                CompressedFrame& slot = data->frames[static_cast<std::size_t>(frame)];
                slot.bytes.assign(packet->data, packet->data + packet->size);
                slot.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
                nextFrame[static_cast<std::size_t>(index)] = frame + 1;
            }
        }
        ff.av_packet_unref(packet.get());
    }
    // Each sound decoder is drained only after the last packet. A video stream's length is its
    // highest frame number plus one, counting the empty slots.
    for (auto& reader : readers)
        if (reader)
            reader->Finish();
    for (auto& data : video)
        data->length = static_cast<std::int32_t>(data->frames.size());

    // Audio and video are numbered separately, in the order their streams appear, and GetStream's
    // index follows that order.
    for (auto& data : audio)
        file->audio.push_back(std::unique_ptr<AviStream>(new AviStream(std::move(data))));
    for (auto& data : video)
        file->video.push_back(std::unique_ptr<AviStream>(new AviStream(std::move(data))));
    result = aviresult::Ok;
    return file;
}

// The index counts streams of one type only; an index out of range gives NoData.
AviStream* AviFile::GetStream(StreamType type, int index, std::int32_t& result)
{
    std::vector<std::unique_ptr<AviStream>>& list = type == StreamType::Audio ? audio : video;
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        result = aviresult::NoData;
        return nullptr;
    }
    result = aviresult::Ok;
    return list[static_cast<std::size_t>(index)].get();
}

// Builds a decoder from the codec parameters copied at Open; null when the stream is not video or
// the codec cannot be opened. DecodeNow later reads the stream's stored packets through
// state->stream.
std::unique_ptr<FrameDecoder> FrameDecoder::Open(const AviStream& stream)
{
    if (stream.Type() != StreamType::Video)
        return nullptr;
    const FfmpegLibrary& ff = stream.data->ff;
    const AVCodec* codec = ff.avcodec_find_decoder(stream.data->parameters->codec_id);
    if (!codec)
        return nullptr;
    auto state = std::make_unique<DecoderState>(*stream.data);
    state->context = ff.avcodec_alloc_context3(codec);
    if (!state->context || ff.avcodec_parameters_to_context(state->context, stream.data->parameters) < 0)
        return nullptr;
    // FFmpeg is kept from running frame threads of its own; decoding stays on whichever thread
    // calls DecodeNow.
    state->context->thread_count = 1;
    if (ff.avcodec_open2(state->context, codec, nullptr) < 0)
        return nullptr;
    state->frame = ff.av_frame_alloc();
    state->incoming = ff.av_frame_alloc();
    state->packet = ff.av_packet_alloc();
    std::unique_ptr<FrameDecoder> decoder(new FrameDecoder());
    decoder->state = std::move(state);
    return decoder;
}

// The frame being decoded ahead and the picture it was drawn into. The decoder's state belongs
// to the thread while a job runs (busy) and to the caller otherwise.
struct ReadAhead {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    // Set by DecodeAhead under the mutex and cleared by the thread when its job ends; while it is
    // set, only the thread touches the decoder, picture and drawn.
    bool busy = false;
    bool quit = false;
    // The frame asked for by the latest DecodeAhead; -1 before any request.
    std::int32_t sample = -1;
    // What Draw is given.
    struct DrawArguments {
        int pitch = 0, width = 0, height = 0;
        PixelLayout layout;
        bool operator==(const DrawArguments&) const = default;
    } arguments;
    std::vector<std::uint8_t> picture;
    bool drawn = false; // the picture holds sample drawn with the arguments above
};

// quit is set under the mutex so the thread cannot miss it between testing its condition and
// sleeping; a job in progress runs to its end before join returns.
FrameDecoder::~FrameDecoder()
{
    if (ahead && ahead->thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(ahead->mutex);
            ahead->quit = true;
        }
        ahead->wake.notify_one();
        ahead->thread.join();
    }
}

// Blocks until no job is running, which hands the decoder state back to the caller.
void FrameDecoder::FinishAhead()
{
    if (!ahead)
        return;
    std::unique_lock<std::mutex> lock(ahead->mutex);
    ahead->done.wait(lock, [this] { return !ahead->busy; });
}

// Queues decoding and drawing of sample on the read-ahead thread and returns without waiting; a
// later Draw or TakeDrawn with the same arguments then uses the picture. Out-of-range arguments
// are ignored, and the thread is started on first use.
void FrameDecoder::DecodeAhead(std::int32_t sample, int pitch, int width, int height, const PixelLayout& layout)
{
    if (sample < 0 || static_cast<std::size_t>(sample) >= state->stream->frames.size() || width <= 0 || height <= 0 ||
        pitch <= 0)
        return;
    if (!ahead)
        ahead = std::make_unique<ReadAhead>();
    // An earlier job must end before its fields are overwritten.
    FinishAhead();
    {
        std::lock_guard<std::mutex> lock(ahead->mutex);
        ahead->sample = sample;
        ahead->arguments = {pitch, width, height, layout};
        ahead->drawn = false;
        ahead->busy = true;
    }
    if (!ahead->thread.joinable()) {
        try {
            // The thread uses this; the destructor joins it before the decoder goes away.
            ahead->thread = std::thread([this] { RunAhead(); });
        } catch (const std::system_error&) {
            // No thread to spare: the frame is decoded when it is asked for.
            std::lock_guard<std::mutex> lock(ahead->mutex);
            ahead->busy = false;
            return;
        }
    }
    ahead->wake.notify_one();
}

void FrameDecoder::RunAhead()
{
    ReadAhead& a = *ahead;
    std::unique_lock<std::mutex> lock(a.mutex);
    for (;;) {
        // The predicate also covers a notify that comes before the wait and any spurious wake.
        a.wake.wait(lock, [&a] { return a.busy || a.quit; });
        if (a.quit)
            return;
        // The lock is not held while decoding; busy alone keeps callers off the decoder and the
        // picture until the job ends.
        lock.unlock();
        bool drawn = false;
        if (DecodeNow(a.sample)) {
            const ReadAhead::DrawArguments& d = a.arguments;
            // The picture takes pitch × height bytes, so pitch 2560 and height 480 give 1228800.
            a.picture.resize(static_cast<std::size_t>(d.pitch) * static_cast<std::size_t>(d.height));
            DrawNow(a.picture.data(), d.pitch, d.width, d.height, d.layout);
            drawn = true;
        }
        lock.lock();
        a.drawn = drawn;
        a.busy = false;
        a.done.notify_all();
    }
}

// Decodes on the caller's thread. A picture drawn ahead for another frame is marked stale, while
// one for this frame stays usable, because DecodeNow returns at once for the frame it decoded
// last.
bool FrameDecoder::Decode(std::int32_t sample)
{
    FinishAhead();
    if (ahead && ahead->sample != sample)
        ahead->drawn = false;
    return DecodeNow(sample);
}

// Gives back the ready picture without copying when it shows the frame last decoded, was drawn
// with the same arguments and has the same size as pixels. ahead then keeps the caller's old
// buffer for its next job. Otherwise it returns false and the caller draws.
bool FrameDecoder::TakeDrawn(std::vector<std::uint8_t>& pixels, int pitch, int width, int height,
                             const PixelLayout& layout)
{
    FinishAhead();
    if (!ahead || !ahead->drawn || ahead->sample != state->lastDecoded || ahead->picture.size() != pixels.size() ||
        !(ahead->arguments == ReadAhead::DrawArguments{pitch, width, height, layout}))
        return false;
    pixels.swap(ahead->picture);
    ahead->drawn = false;
    return true;
}

// Copies the picture drawn ahead when it matches the frame and arguments; otherwise it scales the
// current frame now.
void FrameDecoder::Draw(std::uint8_t* pixels, int pitch, int width, int height, const PixelLayout& layout)
{
    FinishAhead();
    if (ahead && ahead->drawn && ahead->sample == state->lastDecoded && pixels &&
        ahead->arguments == ReadAhead::DrawArguments{pitch, width, height, layout}) {
        // The rows the scaler writes, no more, as drawing here would.
        const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(layout.bitsPerPixel / 8);
        for (int row = 0; row < height; ++row)
            std::memcpy(pixels + static_cast<std::ptrdiff_t>(row) * pitch,
                        ahead->picture.data() + static_cast<std::ptrdiff_t>(row) * pitch, rowBytes);
        return;
    }
    DrawNow(pixels, pitch, width, height, layout);
}

// Decoding starts at the nearest key frame at or before sample, or continues from the last decoded
// frame when that lies between the key frame and sample. With key frames at 0 and 30 and frame 32
// last decoded, asking for 35 sends 33 to 35, while asking for 20 flushes and sends 0 to 20.
bool FrameDecoder::DecodeNow(std::int32_t sample)
{
    DecoderState& s = *state;
    const FfmpegLibrary& ff = s.ff;
    const std::vector<CompressedFrame>& frames = s.stream->frames;
    if (sample < 0 || static_cast<std::size_t>(sample) >= frames.size())
        return false;
    if (sample == s.lastDecoded)
        return s.haveFrame;
    std::int32_t key = sample;
    // Frame 0 serves as the start even when it is not marked as a key frame.
    while (key > 0 && !frames[static_cast<std::size_t>(key)].key)
        --key;
    std::int32_t first = key;
    if (s.lastDecoded >= key && s.lastDecoded < sample) {
        first = s.lastDecoded + 1;
    } else {
        // Flushing drops frames left over from the earlier position, and no frame counts as ready
        // until a new one arrives.
        ff.avcodec_flush_buffers(s.context);
        s.haveFrame = false;
    }
    for (std::int32_t i = first; i <= sample; ++i) {
        const CompressedFrame& compressed = frames[static_cast<std::size_t>(i)];
        // An empty chunk repeats the frame before it.
        if (compressed.bytes.empty())
            continue;
        ff.av_packet_unref(s.packet);
        if (ff.av_new_packet(s.packet, static_cast<int>(compressed.bytes.size())) < 0)
            return false;
        std::memcpy(s.packet->data, compressed.bytes.data(), compressed.bytes.size());
        if (compressed.key)
            s.packet->flags |= AV_PKT_FLAG_KEY;
        // When the decoder refuses a packet, the frame before it stays current.
        if (ff.avcodec_send_packet(s.context, s.packet) < 0)
            continue;
        // Receiving clears the frame it is given, so frames arrive in a scratch frame first.
        while (ff.avcodec_receive_frame(s.context, s.incoming) >= 0) {
            ff.av_frame_unref(s.frame);
            ff.av_frame_move_ref(s.frame, s.incoming);
            s.haveFrame = true;
        }
    }
    // Set even when no frame came out, so asking again returns at once; haveFrame tells whether
    // s.frame holds a picture.
    s.lastDecoded = sample;
    return s.haveFrame;
}

// 0 until a frame has been decoded.
int FrameDecoder::FrameWidth()
{
    FinishAhead();
    return state->haveFrame ? state->frame->width : 0;
}

int FrameDecoder::FrameHeight()
{
    FinishAhead();
    return state->haveFrame ? state->frame->height : 0;
}

// Converts the current frame into the caller's buffer at width × height with a cached scaler. The
// target is BGRA for 32 bits and BGR for 24; for 16 bits the green mask chooses the format, 0x03E0
// giving 5-5-5, 0x00F0 giving 4-4-4 and anything else 5-6-5.
void FrameDecoder::DrawNow(std::uint8_t* pixels, int pitch, int width, int height, const PixelLayout& layout)
{
    DecoderState& s = *state;
    const FfmpegLibrary& ff = s.ff;
    if (!s.haveFrame || !pixels || width <= 0 || height <= 0)
        return;
    AVPixelFormat target = AV_PIX_FMT_BGRA;
    if (layout.bitsPerPixel == 24)
        target = AV_PIX_FMT_BGR24;
    else if (layout.bitsPerPixel == 16)
        target = layout.greenMask == 0x03E0u ? AV_PIX_FMT_RGB555LE : layout.greenMask == 0x00F0u ? AV_PIX_FMT_RGB444LE : AV_PIX_FMT_RGB565LE;
    // Point sampling is enough at the same size, and any resizing uses bilinear filtering; the
    // cached context is rebuilt only when these parameters change.
    const bool sameSize = width == s.frame->width && height == s.frame->height;
    s.scaler = ff.sws_getCachedContext(s.scaler, s.frame->width, s.frame->height, static_cast<AVPixelFormat>(s.frame->format),
                                    width, height, target, sameSize ? SWS_POINT : SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.scaler)
        return;
    // The output is one packed plane with the caller's pitch.
    std::uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
    int pitches[4] = {pitch, 0, 0, 0};
    ff.sws_scale(s.scaler, s.frame->data, s.frame->linesize, 0, s.frame->height, planes, pitches);
}

}
