#include "songlib/analysis/decoder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "songlib/analysis/ffmpeg_api.h"
#include "songlib/analysis/frame_planes.h"
#include "songlib/analysis/vorbis_file.h"

namespace songlib::analysis {
namespace {

// The decoding libraries, once streamAudioFile() has found them there.
const FfmpegApi& av() { return *ffmpegApi(nullptr); }

struct FormatCloser {
  void operator()(AVFormatContext* context) const { av().avformat_close_input(&context); }
};
struct CodecCloser {
  void operator()(AVCodecContext* context) const { av().avcodec_free_context(&context); }
};
struct ResamplerCloser {
  void operator()(SwrContext* context) const { av().swr_free(&context); }
};
struct PacketCloser {
  void operator()(AVPacket* packet) const { av().av_packet_free(&packet); }
};
struct FrameCloser {
  void operator()(AVFrame* frame) const { av().av_frame_free(&frame); }
};

using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameCloser>;

/// Whether a failure code of the library is one of the system's errors in reaching a
/// file (no permission, locked, gone, out of handles or memory, an I/O error), which
/// may pass, rather than anything about the file's content.
bool isAccessError(int code) {
  const int passing[] = {EACCES, EPERM, ENOENT, EBUSY, EAGAIN, EIO, EMFILE, ENFILE, ENOMEM, ENXIO, EINTR};
  for (int error : passing) {
    if (code == AVERROR(error)) return true;
  }
  return false;
}

/// Whether a failure of reading an opened file is the system's (the disk, the share,
/// a lock on a region), not the file's content.
bool isReadError(int code) {
  return code == AVERROR(EIO) || code == AVERROR(ENXIO) || code == AVERROR(EACCES) || code == AVERROR(EPERM);
}

std::string errorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av().av_strerror(code, text, sizeof text);
  return text;
}

void silenceLibraryLog() {
  // The library would print warnings about damaged frames to stderr; failures reach
  // the caller as values instead.
  static std::once_flag once;
  std::call_once(once, [] { av().av_log_set_level(AV_LOG_QUIET); });
}

/// Everything one decode needs, released in reverse order.
struct Session {
  FormatPtr format;
  CodecPtr codec;
  ResamplerPtr resampler;
  int stream = -1;
  // The code of the last system call of the container's reader that failed (opening
  // the file, reading it), 0 for none.
  int systemError = 0;
  // What the resampler was set up for.
  int inChannels = 0;
  int inFormat = -1;
  int inRate = 0;
  std::vector<SpeakerRole> roles;
  // The frame being handled, one plane of floats per channel.
  FramePlanes planes;
};

std::string openSession(const std::string& path, Session& session) {
  AVFormatContext* format = nullptr;
  int code = av().avformat_open_input(&format, path.c_str(), nullptr, nullptr);
  session.systemError = code;
  if (code < 0) return errorText(code);
  session.format.reset(format);
  code = av().avformat_find_stream_info(format, nullptr);
  if (code < 0) return errorText(code);
  const AVCodec* decoder = nullptr;
  session.stream = av().av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (session.stream < 0 || decoder == nullptr) return "no audio stream";
  session.codec.reset(av().avcodec_alloc_context3(decoder));
  if (!session.codec) return "out of memory";
  code = av().avcodec_parameters_to_context(session.codec.get(),
                                       format->streams[session.stream]->codecpar);
  if (code < 0) return errorText(code);
  // One thread per decoder: the batch runs one song per worker, and a single-threaded
  // decoder gives the same samples every time.
  session.codec->thread_count = 1;
  code = av().avcodec_open2(session.codec.get(), decoder, nullptr);
  if (code < 0) return errorText(code);
  if (session.codec->ch_layout.nb_channels < 1 || session.codec->sample_rate <= 0) {
    return "no channels or sample rate";
  }
  return {};
}

/// Sets up the resampler for input of this layout, format and rate.
std::string openResampler(Session& session, const AVChannelLayout& layout, int format, int rate) {
  session.resampler.reset();
  SwrContext* resampler = nullptr;
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  // The library only reads the layouts; its older signature lacks the const.
  // Its input is the frame's planes of floats (FramePlanes), whatever the decoder gave.
  int code = av().swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_FLT, kAnalysisSampleRate,
                                 const_cast<AVChannelLayout*>(&layout), AV_SAMPLE_FMT_FLTP, rate, 0,
                                 nullptr);
  if (code < 0) return errorText(code);
  session.resampler.reset(resampler);
  // Fixed resampler: the built-in polyphase filter with settings spelled out here, not
  // left to library defaults that could change between versions.
  av().av_opt_set_int(resampler, "resampler", SWR_ENGINE_SWR, 0);
  av().av_opt_set_int(resampler, "filter_size", 32, 0);
  av().av_opt_set_int(resampler, "phase_shift", 10, 0);
  av().av_opt_set_int(resampler, "linear_interp", 1, 0);
  av().av_opt_set_double(resampler, "cutoff", 0.97, 0);
  av().av_opt_set_int(resampler, "dither_method", SWR_DITHER_NONE, 0);
  // Equal-weight downmix: every input channel counts 1/n, whatever its role, so
  // surround or odd layouts do not get the library's centre and LFE mixing.
  const int channels = layout.nb_channels;
  std::vector<double> matrix(channels, 1.0 / channels);
  code = av().swr_set_matrix(resampler, matrix.data(), channels);
  if (code < 0) return errorText(code);
  code = av().swr_init(resampler);
  if (code < 0) return errorText(code);
  session.inChannels = channels;
  session.inFormat = format;
  session.inRate = rate;
  session.roles = speakerRoles(av(), layout);
  return {};
}

std::string openResampler(Session& session) {
  const AVCodecContext* codec = session.codec.get();
  return openResampler(session, codec->ch_layout, codec->sample_fmt, codec->sample_rate);
}

/// Resamples decoded frames into a buffer of one frame's output and hands each block
/// on, up to the maximum; says when the maximum is reached. Hands the frames as they
/// are to the channel visitor, up to the same maximum in seconds.
class SampleSink {
 public:
  SampleSink(const SampleVisitor& visit, const ChannelVisitor& channels, double maxSeconds)
      : visit_(visit), channels_(channels), maxSeconds_(maxSeconds),
        limit_(maxSeconds > 0 ? static_cast<std::size_t>(maxSeconds * kAnalysisSampleRate) : 0) {}

  /// Hands on one frame of planes at rate with channels of roles, resampled and as it
  /// is; returns an error text or "".
  std::string add(SwrContext* resampler, const FramePlanes& frame, int rate, const std::vector<SpeakerRole>& roles) {
    if (channels_ && frame.frames() > 0) handChannels(frame, rate, roles);
    return resample(resampler, frame.planes(), static_cast<int>(frame.frames()));
  }

  /// Gives out what the resampler holds; returns an error text or "".
  std::string flush(SwrContext* resampler) { return resample(resampler, nullptr, 0); }

  bool full() const { return limit_ > 0 && handed_ >= limit_; }
  std::size_t handed() const { return handed_; }

 private:
  void handChannels(const FramePlanes& frame, int rate, const std::vector<SpeakerRole>& roles) {
    std::size_t frames = frame.frames();
    if (maxSeconds_ > 0) {
      const double room = (maxSeconds_ - channelSeconds_) * rate;
      frames = room <= 0 ? 0 : std::min(frames, static_cast<std::size_t>(std::ceil(room)));
    }
    channelSeconds_ += static_cast<double>(frames) / rate;
    if (frames == 0) return;
    ChannelBlock block;
    block.sampleRate = rate;
    block.roles = &roles;
    block.planes = frame.planes();
    block.frames = frames;
    channels_(block);
  }

  std::string resample(SwrContext* resampler, const float* const* planes, int inCount) {
    const int room = av().swr_get_out_samples(resampler, inCount);
    if (room < 0) return errorText(room);
    if (buffer_.size() < static_cast<std::size_t>(room)) buffer_.resize(static_cast<std::size_t>(room));
    std::uint8_t* out = reinterpret_cast<std::uint8_t*>(buffer_.data());
    const int made = av().swr_convert(resampler, &out, room,
                                      reinterpret_cast<const std::uint8_t**>(const_cast<const float**>(planes)),
                                      inCount);
    if (made < 0) return errorText(made);
    std::size_t count = static_cast<std::size_t>(made);
    if (limit_ > 0 && count > limit_ - handed_) count = limit_ - handed_;
    sanitiseSamples(buffer_.data(), count);
    if (count > 0 && visit_) visit_(buffer_.data(), count);
    handed_ += count;
    return {};
  }

  const SampleVisitor& visit_;
  const ChannelVisitor& channels_;
  double maxSeconds_;
  double channelSeconds_ = 0;
  std::size_t limit_;
  std::size_t handed_ = 0;
  std::vector<float> buffer_;
};

struct DecodeCounts {
  long goodPackets = 0;
  long badPackets = 0;
};

/// Chained streams (an Ogg file of several songs) may change channels, format or rate
/// from one frame to the next: the resampler then gives out what it holds and is set
/// up anew, rather than reading planes the frame does not have.
std::string followFormat(Session& session, const AVFrame* frame, SampleSink& sink) {
  if (frame->ch_layout.nb_channels == session.inChannels && frame->format == session.inFormat &&
      frame->sample_rate == session.inRate) {
    return {};
  }
  if (frame->ch_layout.nb_channels < 1 || frame->sample_rate <= 0) return "frame without channels";
  std::string error = sink.flush(session.resampler.get());
  if (!error.empty()) return error;
  return openResampler(session, frame->ch_layout, frame->format, frame->sample_rate);
}

/// Takes every frame the decoder has ready; returns an error text or "".
std::string drainFrames(Session& session, AVFrame* frame, SampleSink& sink) {
  for (;;) {
    int code = av().avcodec_receive_frame(session.codec.get(), frame);
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return {};
    if (code < 0) return errorText(code);
    std::string error = followFormat(session, frame, sink);
    if (error.empty() && !session.planes.fill(*frame)) error = "unknown sample format";
    if (error.empty()) error = sink.add(session.resampler.get(), session.planes, session.inRate, session.roles);
    av().av_frame_unref(frame);
    if (!error.empty()) return error;
    if (sink.full()) return {};
  }
}

std::string decodePackets(Session& session, SampleSink& sink, DecodeCounts& counts) {
  PacketPtr packet(av().av_packet_alloc());
  FramePtr frame(av().av_frame_alloc());
  if (!packet || !frame) return "out of memory";
  for (;;) {
    if (sink.full()) break;
    const int read = av().av_read_frame(session.format.get(), packet.get());
    if (read < 0) {
      // The end of the file, or a damaged tail (which ends the song as players end
      // it); a failing disk or share fails the decode instead of giving half a song.
      if (isReadError(read)) {
        session.systemError = read;
        return errorText(read);
      }
      break;
    }
    const bool ours = packet->stream_index == session.stream;
    // A damaged packet is skipped, as players do; the share of them decides later
    // whether the file was audio at all.
    if (ours && av().avcodec_send_packet(session.codec.get(), packet.get()) < 0) ++counts.badPackets;
    else if (ours) ++counts.goodPackets;
    av().av_packet_unref(packet.get());
    std::string error = drainFrames(session, frame.get(), sink);
    if (!error.empty()) return error;
  }
  if (sink.full()) return {};
  av().avcodec_send_packet(session.codec.get(), nullptr);
  std::string error = drainFrames(session, frame.get(), sink);
  if (!error.empty()) return error;
  return sink.flush(session.resampler.get());
}

double containerSeconds(const Session& session) {
  const AVStream* stream = session.format->streams[session.stream];
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
    return static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  }
  if (session.format->duration != AV_NOPTS_VALUE && session.format->duration > 0) {
    return static_cast<double>(session.format->duration) / AV_TIME_BASE;
  }
  return 0;
}

DecodeOutcome failure(const std::string& path, const std::string& reason, bool passing = false) {
  DecodeOutcome outcome;
  outcome.error = "decode(" + path + "): " + reason;
  outcome.passing = passing;
  return outcome;
}

/// The outcome of a decode that handed its audio to sink; wholeSeconds, the
/// container's length (0 when unknown), is the song's length when the maximum cut
/// the decode short.
DecodeOutcome decoded(const SampleSink& sink, double wholeSeconds) {
  DecodeOutcome outcome;
  outcome.ok = true;
  outcome.sampleCount = sink.handed();
  outcome.truncated = sink.full();
  const double seconds = static_cast<double>(outcome.sampleCount) / kAnalysisSampleRate;
  outcome.durationSeconds = outcome.truncated && wholeSeconds > seconds ? wholeSeconds : seconds;
  return outcome;
}

/// Decodes the file with libvorbisfile into sink; "" or why not, with *notVorbis
/// as VorbisFile::open() says. The resampler follows the stream's rate and channels.
std::string decodeWithVorbis(const std::string& path, SampleSink& sink, double* wholeSeconds, bool* notVorbis) {
  VorbisFile file;
  std::string error = file.open(path, notVorbis);
  if (!error.empty()) return error;
  *wholeSeconds = file.seconds();
  Session session;  // for its resampler alone
  FramePlanes planes;
  while (!sink.full() && file.read(planes, &error)) {
    if (file.channels() != session.inChannels || file.sampleRate() != session.inRate) {
      if (session.resampler) error = sink.flush(session.resampler.get());
      AVChannelLayout layout{};
      av().av_channel_layout_default(&layout, file.channels());
      if (error.empty()) error = openResampler(session, layout, AV_SAMPLE_FMT_FLTP, file.sampleRate());
      if (!error.empty()) return error;
    }
    error = sink.add(session.resampler.get(), planes, session.inRate, session.roles);
    if (!error.empty()) return error;
  }
  if (!error.empty() || sink.full() || !session.resampler) return error;
  return sink.flush(session.resampler.get());
}

/// After FFmpeg refused the file for firstError: the second decoder of its format
/// (libvorbisfile for Ogg Vorbis). A failure names both decoders' reasons, or
/// FFmpeg's alone for a file of no format the second decoder reads.
DecodeOutcome decodeWithSecondDecoder(const std::string& path, double maxSeconds, const SampleVisitor& visit,
                                      const ChannelVisitor& channels, const std::string& firstError) {
  SampleSink sink(visit, channels, maxSeconds);
  double wholeSeconds = 0;
  bool notVorbis = false;
  std::string error = decodeWithVorbis(path, sink, &wholeSeconds, &notVorbis);
  if (notVorbis) return failure(path, firstError);
  if (error.empty() && sink.handed() == 0) error = "no audio decoded";
  if (!error.empty()) return failure(path, "FFmpeg: " + firstError + "; libvorbisfile: " + error);
  return decoded(sink, wholeSeconds);
}

}  // namespace

bool decodingAvailable(std::string* error) {
  std::string why;
  if (ffmpegApi(&why) != nullptr) return true;
  if (error) *error = "the decoding libraries cannot be loaded: " + why;
  return false;
}

DecodeOutcome streamAudioFile(const std::string& path, double maxSeconds, const SampleVisitor& visit,
                              const ChannelVisitor& channels) {
  std::string missing;
  // Says nothing about the file: it may decode once the libraries are there.
  if (!decodingAvailable(&missing)) return failure(path, missing, true);
  silenceLibraryLog();
  Session session;
  SampleSink sink(visit, channels, maxSeconds);
  std::string error = openSession(path, session);
  if (error.empty()) error = openResampler(session);
  DecodeCounts counts;
  if (error.empty()) error = decodePackets(session, sink, counts);
  if (isAccessError(session.systemError)) return failure(path, error, true);
  if (error.empty() && sink.handed() == 0) error = "no audio decoded";
  if (error.empty() && counts.badPackets > counts.goodPackets) error = "mostly undecodable data";
  if (error.empty()) return decoded(sink, session.format ? containerSeconds(session) : 0);
  // What FFmpeg refused before it gave any audio, the second decoder of the format
  // may read (the visitors have seen nothing yet).
  if (sink.handed() > 0) return failure(path, error);
  return decodeWithSecondDecoder(path, maxSeconds, visit, channels, error);
}

DecodedAudio decodeAudioFile(const std::string& path, double maxSeconds) {
  DecodedAudio audio;
  const DecodeOutcome outcome = streamAudioFile(path, maxSeconds, [&](const float* samples, std::size_t count) {
    audio.samples.insert(audio.samples.end(), samples, samples + count);
  });
  audio.ok = outcome.ok;
  audio.error = outcome.error;
  audio.truncated = outcome.truncated;
  audio.durationSeconds = outcome.durationSeconds;
  if (!audio.ok) audio.samples.clear();
  return audio;
}

}  // namespace songlib::analysis
