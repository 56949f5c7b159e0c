#pragma once

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/tx.h>
#include <libswresample/swresample.h>
}

namespace songlib::analysis {

/// The functions of the decoding libraries (FFmpeg) that the analysis calls, each
/// with the library that holds it: F(library, function) for each, so that the
/// table, the linked build and the loader name one list.
#define SONGLIB_FFMPEG_FUNCTIONS(F)          \
  F(avutil, av_channel_layout_channel_from_index) \
  F(avutil, av_channel_layout_default)       \
  F(avutil, av_frame_alloc)                  \
  F(avutil, av_frame_free)                   \
  F(avutil, av_frame_unref)                  \
  F(avutil, av_free)                         \
  F(avutil, av_log_set_level)                \
  F(avutil, av_malloc)                       \
  F(avutil, av_opt_set_double)               \
  F(avutil, av_opt_set_int)                  \
  F(avutil, av_strerror)                     \
  F(avutil, av_tx_init)                      \
  F(avutil, av_tx_uninit)                    \
  F(swresample, swr_alloc_set_opts2)         \
  F(swresample, swr_convert)                 \
  F(swresample, swr_free)                    \
  F(swresample, swr_get_out_samples)         \
  F(swresample, swr_init)                    \
  F(swresample, swr_set_matrix)              \
  F(avcodec, av_packet_alloc)                \
  F(avcodec, av_packet_free)                 \
  F(avcodec, av_packet_unref)                \
  F(avcodec, avcodec_alloc_context3)         \
  F(avcodec, avcodec_free_context)           \
  F(avcodec, avcodec_open2)                  \
  F(avcodec, avcodec_parameters_to_context)  \
  F(avcodec, avcodec_receive_frame)          \
  F(avcodec, avcodec_send_packet)            \
  F(avformat, av_find_best_stream)           \
  F(avformat, av_read_frame)                 \
  F(avformat, avformat_close_input)          \
  F(avformat, avformat_find_stream_info)     \
  F(avformat, avformat_open_input)

/// Those functions, under their own names.
struct FfmpegApi {
#define SONGLIB_FFMPEG_MEMBER(library, function) decltype(&::function) function = nullptr;
  SONGLIB_FFMPEG_FUNCTIONS(SONGLIB_FFMPEG_MEMBER)
#undef SONGLIB_FFMPEG_MEMBER
};

/// The decoding libraries' functions; null, with why in *error, when they cannot be
/// had. Where the build links the libraries, they are simply there; where it loads
/// them when they are first needed (so that a program that does not analyse does not
/// wait for them and the many libraries they bring), the first call loads them, once
/// for all threads. Any thread.
const FfmpegApi* ffmpegApi(std::string* error);

}  // namespace songlib::analysis
