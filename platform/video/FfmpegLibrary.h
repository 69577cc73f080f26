#pragma once

// Internal to the video layer: FFmpeg's functions, looked up when a program first reads or writes
// a movie. A program that links the video layer but never plays a movie (most of the tests, a
// dedicated server) does not load FFmpeg and the hundred and more libraries under it, which cost
// every start a tenth of a second of CPU.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace platform::video {

// Every function of FFmpeg the video layer calls.
#define BEXAL_FFMPEG_FUNCTIONS(X)                                                                  \
    X(av_channel_layout_copy) X(av_channel_layout_default) X(av_channel_layout_uninit)             \
    X(av_dict_free) X(av_dict_set) X(av_frame_alloc) X(av_frame_free) X(av_frame_get_buffer)       \
    X(av_frame_make_writable) X(av_frame_move_ref) X(av_frame_unref) X(av_interleaved_write_frame) \
    X(av_log_set_level) X(av_new_packet) X(av_packet_alloc) X(av_packet_free)                      \
    X(av_packet_rescale_ts) X(av_packet_unref) X(av_read_frame) X(av_rescale_rnd) X(av_strerror)   \
    X(av_write_trailer) X(avcodec_alloc_context3) X(avcodec_find_decoder) X(avcodec_find_encoder)  \
    X(avcodec_flush_buffers) X(avcodec_free_context) X(avcodec_get_name) X(avcodec_open2)          \
    X(avcodec_parameters_alloc) X(avcodec_parameters_copy) X(avcodec_parameters_free)              \
    X(avcodec_parameters_from_context) X(avcodec_parameters_to_context) X(avcodec_receive_frame)   \
    X(avcodec_receive_packet) X(avcodec_send_frame) X(avcodec_send_packet)                         \
    X(avformat_alloc_output_context2) X(avformat_close_input) X(avformat_find_stream_info)         \
    X(avformat_free_context) X(avformat_new_stream) X(avformat_open_input)                         \
    X(avformat_write_header) X(avio_closep) X(avio_open) X(swr_alloc_set_opts2) X(swr_convert)     \
    X(swr_free) X(swr_get_out_samples) X(swr_init) X(sws_freeContext) X(sws_getCachedContext)      \
    X(sws_getContext) X(sws_scale)

// The functions, each of the type its header declares, so that a call through the table is
// checked as a direct call would be.
struct FfmpegLibrary {
#define BEXAL_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    BEXAL_FFMPEG_FUNCTIONS(BEXAL_FFMPEG_POINTER)
#undef BEXAL_FFMPEG_POINTER
};

// FFmpeg of the major versions this layer was built against, loaded at the first call and kept
// for the rest of the process, as a linked library is. Null when a library or one of its
// functions is missing; the reason is then in error (and stays the same at every call).
const FfmpegLibrary* LoadFfmpeg(std::string& error);

}
