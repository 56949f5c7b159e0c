// The decoding libraries linked into the program (the Windows build, whose FFmpeg
// is built as static libraries of the audio decoders alone).

#include "songlib/analysis/ffmpeg_api.h"

namespace songlib::analysis {
namespace {

FfmpegApi linked() {
  FfmpegApi api;
  api.av_find_best_stream = &::av_find_best_stream;
  api.av_frame_alloc = &::av_frame_alloc;
  api.av_frame_free = &::av_frame_free;
  api.av_frame_unref = &::av_frame_unref;
  api.av_free = &::av_free;
  api.av_log_set_level = &::av_log_set_level;
  api.av_malloc = &::av_malloc;
  api.av_opt_set_double = &::av_opt_set_double;
  api.av_opt_set_int = &::av_opt_set_int;
  api.av_packet_alloc = &::av_packet_alloc;
  api.av_packet_free = &::av_packet_free;
  api.av_packet_unref = &::av_packet_unref;
  api.av_read_frame = &::av_read_frame;
  api.av_strerror = &::av_strerror;
  api.av_tx_init = &::av_tx_init;
  api.av_tx_uninit = &::av_tx_uninit;
  api.avcodec_alloc_context3 = &::avcodec_alloc_context3;
  api.avcodec_free_context = &::avcodec_free_context;
  api.avcodec_open2 = &::avcodec_open2;
  api.avcodec_parameters_to_context = &::avcodec_parameters_to_context;
  api.avcodec_receive_frame = &::avcodec_receive_frame;
  api.avcodec_send_packet = &::avcodec_send_packet;
  api.avformat_close_input = &::avformat_close_input;
  api.avformat_find_stream_info = &::avformat_find_stream_info;
  api.avformat_open_input = &::avformat_open_input;
  api.swr_alloc_set_opts2 = &::swr_alloc_set_opts2;
  api.swr_convert = &::swr_convert;
  api.swr_free = &::swr_free;
  api.swr_get_out_samples = &::swr_get_out_samples;
  api.swr_init = &::swr_init;
  api.swr_set_matrix = &::swr_set_matrix;
  return api;
}

}  // namespace

const FfmpegApi* ffmpegApi(std::string*) {
  static const FfmpegApi api = linked();
  return &api;
}

}  // namespace songlib::analysis
