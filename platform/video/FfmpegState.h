#pragma once

// Internal to the video layer: what a stream keeps of its file.

#include <cstdint>
#include <vector>

#include "platform/video/AviFile.h"
#include "platform/video/FfmpegLibrary.h"

namespace platform::video {

// FFmpeg reports every deprecated full-range pixel format on standard error; only real errors
// are worth a player's attention.
inline void QuietLibraryLog(const FfmpegLibrary& ff)
{
    ff.av_log_set_level(AV_LOG_ERROR);
}

struct CompressedFrame {
    std::vector<std::uint8_t> bytes;
    bool key = false;
};

struct StreamData {
    explicit StreamData(const FfmpegLibrary& ff) : ff(ff) {}
    StreamData(const StreamData&) = delete;
    StreamData& operator=(const StreamData&) = delete;

    const FfmpegLibrary& ff;
    StreamType type = StreamType::Video;
    AVRational timeBase{1, 1}; // seconds per sample
    std::int32_t length = 0;
    WaveFormat wave;
    VideoFormat video;
    std::vector<std::uint8_t> pcm;
    AVCodecParameters* parameters = nullptr;
    std::vector<CompressedFrame> frames;

    ~StreamData() { ff.avcodec_parameters_free(&parameters); }
};

struct DecoderState {
    explicit DecoderState(const StreamData& stream) : ff(stream.ff), stream(&stream) {}
    DecoderState(const DecoderState&) = delete;
    DecoderState& operator=(const DecoderState&) = delete;

    const FfmpegLibrary& ff;
    const StreamData* stream = nullptr;
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* incoming = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    std::int32_t lastDecoded = -1;
    bool haveFrame = false;

    ~DecoderState()
    {
        ff.sws_freeContext(scaler);
        ff.av_packet_free(&packet);
        ff.av_frame_free(&frame);
        ff.av_frame_free(&incoming);
        ff.avcodec_free_context(&context);
    }
};

}
