/*
 * Writes an AVI movie through FFmpeg functions that are loaded at run time. Create checks the
 * settings, then builds the AVI muxer, a video encoder chosen by the codec setting and, if asked,
 * a PCM sound encoder. It then opens the file and writes the header. AddFrame and AddSound convert
 * their input, send one frame to the matching encoder and pass the ready packets to the file
 * through Drain. Finish flushes both encoders and writes the trailer, and the destructor calls
 * Finish if the header exists. Every FFmpeg object lives in WriterState, so any early return from
 * Create frees whatever had been built.
 */
#include "platform/video/AviWriter.h"

#include <string>
#include <vector>

#include "platform/video/FfmpegState.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace platform::video {

// Owns all FFmpeg objects of one movie and frees them in its destructor, so it must not be copied.
struct WriterState {
    explicit WriterState(const FfmpegLibrary& ff) : ff(ff) {}
    WriterState(const WriterState&) = delete;
    WriterState& operator=(const WriterState&) = delete;

    const FfmpegLibrary& ff;
    MovieSettings settings;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* soundStream = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* soundFrame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    // Each counter is the next presentation time stamp. framesWritten is in units of
    // 1/framesPerSecond and soundWritten in sample frames of 1/soundRate.
    std::int64_t framesWritten = 0;
    std::int64_t soundWritten = 0;
    // headerWritten is set only once the header write succeeds, so the destructor writes no
    // trailer into a file that has no header. finished makes later AddFrame and AddSound calls
    // fail.
    bool headerWritten = false;
    bool finished = false;

    // The file is closed before its context is freed, and only when a context and an opened file
    // exist.
    ~WriterState()
    {
        ff.sws_freeContext(scaler);
        ff.av_packet_free(&packet);
        ff.av_frame_free(&frame);
        ff.av_frame_free(&soundFrame);
        ff.avcodec_free_context(&video);
        ff.avcodec_free_context(&sound);
        if (format) {
            if (format->pb)
                ff.avio_closep(&format->pb);
            ff.avformat_free_context(format);
        }
    }
};

namespace {

std::string AvError(const FfmpegLibrary& ff, int code)
{
    // The buffer starts zeroed, so the text is terminated even if av_strerror writes nothing.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ff.av_strerror(code, text, sizeof text);
    return text;
}

// Pulls every packet the encoder has ready, through the one shared packet. Each packet's time
// stamps are rescaled from the codec's time base to the stream's, it is tagged with its stream and
// handed to the interleaving writer. EAGAIN (the encoder needs input) and EOF (a flush is done)
// both end the loop with success.
bool Drain(WriterState& s, AVCodecContext* codec, AVStream* stream, std::string& error)
{
    const FfmpegLibrary& ff = s.ff;
    for (;;) {
        const int got = ff.avcodec_receive_packet(codec, s.packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return true;
        if (got < 0) {
            error = "encoding failed: " + AvError(ff, got);
            return false;
        }
        ff.av_packet_rescale_ts(s.packet, codec->time_base, stream->time_base);
        s.packet->stream_index = stream->index;
        const int written = ff.av_interleaved_write_frame(s.format, s.packet);
        if (written < 0) {
            error = "writing failed: " + AvError(ff, written);
            return false;
        }
    }
}

}

std::unique_ptr<AviWriter> AviWriter::Create(const std::string& path, const MovieSettings& settings, std::string& error)
{
    // Any codec needs even sizes, so 641x480 fails on the width & 1 test.
    if (settings.width <= 0 || settings.height <= 0 || settings.framesPerSecond <= 0 || (settings.width & 1) || (settings.height & 1)) {
        error = "the picture size must be even and the frame rate positive";
        return nullptr;
    }
    const FfmpegLibrary* library = LoadFfmpeg(error);
    if (!library)
        return nullptr;
    const FfmpegLibrary& ff = *library;
    QuietLibraryLog(ff);
    auto s = std::make_unique<WriterState>(ff);
    s->settings = settings;
    // The AVI muxer is forced whatever the path's extension. A failed call and a null context are
    // both rejected.
    if (ff.avformat_alloc_output_context2(&s->format, nullptr, "avi", path.c_str()) < 0 || !s->format) {
        error = "no AVI muxer";
        return nullptr;
    }
    // Together with the encoder flags and the header option below, this asks FFmpeg for output
    // that does not vary with the build that wrote it.
    s->format->flags |= AVFMT_FLAG_BITEXACT;

    // These defaults apply if settings.codec matches no case.
    AVCodecID id = AV_CODEC_ID_MJPEG;
    AVPixelFormat pixels = AV_PIX_FMT_YUVJ420P;
    switch (settings.codec) {
    case VideoCodec::Uncompressed: id = AV_CODEC_ID_RAWVIDEO; pixels = AV_PIX_FMT_BGR24; break;
    case VideoCodec::Mjpeg: id = AV_CODEC_ID_MJPEG; pixels = AV_PIX_FMT_YUVJ420P; break;
    case VideoCodec::MicrosoftVideo1: id = AV_CODEC_ID_MSVIDEO1; pixels = AV_PIX_FMT_RGB555LE; break;
    case VideoCodec::Cinepak: id = AV_CODEC_ID_CINEPAK; pixels = AV_PIX_FMT_RGB24; break;
    }
    const AVCodec* encoder = ff.avcodec_find_encoder(id);
    if (!encoder) {
        error = std::string("no encoder for ") + ff.avcodec_get_name(id);
        return nullptr;
    }
    s->video = ff.avcodec_alloc_context3(encoder);
    s->video->width = settings.width;
    s->video->height = settings.height;
    s->video->pix_fmt = pixels;
    s->video->time_base = AVRational{1, settings.framesPerSecond};
    s->video->framerate = AVRational{settings.framesPerSecond, 1};
    // One key frame per second of movie.
    s->video->gop_size = settings.framesPerSecond;
    s->video->thread_count = 1;
    s->video->flags |= AV_CODEC_FLAG_BITEXACT;
    if (id == AV_CODEC_ID_MJPEG) {
        // QSCALE makes global_quality a constant quantiser, given in lambda units, so FF_QP2LAMBDA
        // * 3 is quantiser 3. The full colour range matches the YUVJ pixel format.
        s->video->flags |= AV_CODEC_FLAG_QSCALE;
        s->video->global_quality = FF_QP2LAMBDA * 3;
        s->video->color_range = AVCOL_RANGE_JPEG;
    }
    // Muxers that want codec headers stored once get them in the stream parameters.
    if (s->format->oformat->flags & AVFMT_GLOBALHEADER)
        s->video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int result = ff.avcodec_open2(s->video, encoder, nullptr);
    if (result < 0) {
        error = std::string("cannot open the ") + encoder->name + " encoder: " + AvError(ff, result);
        return nullptr;
    }
    s->videoStream = ff.avformat_new_stream(s->format, nullptr);
    ff.avcodec_parameters_from_context(s->videoStream->codecpar, s->video);
    s->videoStream->time_base = s->video->time_base;

    if (settings.soundRate > 0) {
        // A soundBits of 8 gives unsigned 8-bit PCM, and any other value gives signed 16-bit
        // little-endian. Only 1 or 2 channels pass the check.
        const AVCodecID soundId = settings.soundBits == 8 ? AV_CODEC_ID_PCM_U8 : AV_CODEC_ID_PCM_S16LE;
        const AVCodec* soundEncoder = ff.avcodec_find_encoder(soundId);
        if (!soundEncoder || (settings.soundChannels != 1 && settings.soundChannels != 2)) {
            error = "unsupported sound track";
            return nullptr;
        }
        s->sound = ff.avcodec_alloc_context3(soundEncoder);
        s->sound->sample_fmt = settings.soundBits == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
        s->sound->sample_rate = settings.soundRate;
        ff.av_channel_layout_default(&s->sound->ch_layout, settings.soundChannels);
        s->sound->time_base = AVRational{1, settings.soundRate};
        s->sound->flags |= AV_CODEC_FLAG_BITEXACT;
        result = ff.avcodec_open2(s->sound, soundEncoder, nullptr);
        if (result < 0) {
            error = "cannot open the PCM encoder: " + AvError(ff, result);
            return nullptr;
        }
        s->soundStream = ff.avformat_new_stream(s->format, nullptr);
        ff.avcodec_parameters_from_context(s->soundStream->codecpar, s->sound);
        s->soundStream->time_base = s->sound->time_base;
        // Only the frame shell is made here; AddSound sizes its buffer on each call.
        s->soundFrame = ff.av_frame_alloc();
    }

    // The file is opened only after every stream exists. If this fails, WriterState frees what was
    // built.
    result = ff.avio_open(&s->format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
        error = "cannot create " + path + ": " + AvError(ff, result);
        return nullptr;
    }
    AVDictionary* options = nullptr;
    ff.av_dict_set(&options, "fflags", "+bitexact", 0);
    result = ff.avformat_write_header(s->format, &options);
    ff.av_dict_free(&options);
    if (result < 0) {
        error = "cannot write the AVI header: " + AvError(ff, result);
        return nullptr;
    }
    s->headerWritten = true;
    s->frame = ff.av_frame_alloc();
    s->frame->format = pixels;
    s->frame->width = settings.width;
    s->frame->height = settings.height;
    ff.av_frame_get_buffer(s->frame, 0);
    s->packet = ff.av_packet_alloc();
    // The scaler keeps the picture size and only changes the pixel format, so point sampling loses
    // nothing. Its BGRA input matches the byte order AddFrame describes.
    s->scaler = ff.sws_getContext(settings.width, settings.height, AV_PIX_FMT_BGRA, settings.width, settings.height, pixels,
                               SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    std::unique_ptr<AviWriter> writer(new AviWriter());
    writer->state = std::move(s);
    return writer;
}

AviWriter::~AviWriter()
{
    if (state && state->headerWritten && !state->finished) {
        std::string ignored;
        Finish(ignored);
    }
}

// argb must hold width * height words, top row first, with no padding between rows.
bool AviWriter::AddFrame(const std::uint32_t* argb, std::string& error)
{
    WriterState& s = *state;
    const FfmpegLibrary& ff = s.ff;
    if (s.finished || !argb) {
        error = "no frame";
        return false;
    }
    // The encoder may still hold the previous picture's buffer, and this gives the frame a buffer
    // of its own first.
    ff.av_frame_make_writable(s.frame);
    // 0xAARRGGBB words are B, G, R, A bytes in memory.
    const std::uint8_t* source = reinterpret_cast<const std::uint8_t*>(argb);
    int sourcePitch = s.settings.width * 4;
    if (s.settings.codec == VideoCodec::Uncompressed) {
        // Uncompressed AVI frames are stored bottom row first.
        source += static_cast<std::ptrdiff_t>(s.settings.height - 1) * sourcePitch;
        sourcePitch = -sourcePitch;
    }
    const std::uint8_t* planes[1] = {source};
    const int pitches[1] = {sourcePitch};
    ff.sws_scale(s.scaler, planes, pitches, 0, s.settings.height, s.frame->data, s.frame->linesize);
    // pts is the frame's index, so frame 50 at 25 fps falls at 2 s.
    s.frame->pts = s.framesWritten++;
    const int sent = ff.avcodec_send_frame(s.video, s.frame);
    if (sent < 0) {
        error = "encoding failed: " + AvError(ff, sent);
        return false;
    }
    return Drain(s, s.video, s.videoStream, error);
}

// samples holds frames * soundChannels interleaved values, all of which are read. Zero frames
// succeeds without encoding anything.
bool AviWriter::AddSound(const std::int16_t* samples, std::size_t frames, std::string& error)
{
    WriterState& s = *state;
    const FfmpegLibrary& ff = s.ff;
    if (!s.sound || s.finished) {
        error = "the movie has no sound track";
        return false;
    }
    if (frames == 0)
        return true;
    // Dropping the previous buffer lets the new one be sized to this call's frame count.
    ff.av_frame_unref(s.soundFrame);
    s.soundFrame->format = s.sound->sample_fmt;
    s.soundFrame->nb_samples = static_cast<int>(frames);
    ff.av_channel_layout_copy(&s.soundFrame->ch_layout, &s.sound->ch_layout);
    s.soundFrame->sample_rate = s.sound->sample_rate;
    if (ff.av_frame_get_buffer(s.soundFrame, 0) < 0) {
        error = "out of memory";
        return false;
    }
    const std::size_t count = frames * static_cast<std::size_t>(s.settings.soundChannels);
    if (s.settings.soundBits == 8) {
        for (std::size_t i = 0; i < count; ++i)
            s.soundFrame->data[0][i] = static_cast<std::uint8_t>((samples[i] >> 8) + 128);
    } else {
        std::int16_t* out = reinterpret_cast<std::int16_t*>(s.soundFrame->data[0]);
        for (std::size_t i = 0; i < count; ++i)
            out[i] = samples[i];
    }
    // At 44100 Hz, after one 44100-frame call the next pts is 44100, that is 1 s.
    s.soundFrame->pts = s.soundWritten;
    s.soundWritten += static_cast<std::int64_t>(frames);
    const int sent = ff.avcodec_send_frame(s.sound, s.soundFrame);
    if (sent < 0) {
        error = "sound encoding failed: " + AvError(ff, sent);
        return false;
    }
    return Drain(s, s.sound, s.soundStream, error);
}

bool AviWriter::Finish(std::string& error)
{
    WriterState& s = *state;
    const FfmpegLibrary& ff = s.ff;
    if (s.finished)
        return true;
    // This is set before flushing, so a failed flush is not run again by the destructor.
    s.finished = true;
    // A null frame puts the encoder into draining, and Drain then returns once it reports EOF.
    ff.avcodec_send_frame(s.video, nullptr);
    if (!Drain(s, s.video, s.videoStream, error))
        return false;
    if (s.sound) {
        ff.avcodec_send_frame(s.sound, nullptr);
        if (!Drain(s, s.sound, s.soundStream, error))
            return false;
    }
    const int result = ff.av_write_trailer(s.format);
    // The file is closed even when the trailer failed.
    ff.avio_closep(&s.format->pb);
    if (result < 0) {
        error = "cannot finish the AVI file: " + AvError(ff, result);
        return false;
    }
    return true;
}

}
