// Reads back what voqtool record wrote (and the PNG and WAV files it is compared with) through
// FFmpeg's own demuxers and decoders: the pictures shown at chosen times as RGB, the file's
// length, its sound as mono samples at one rate.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace media_probe {

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;  // w * h * 3
  uint32_t pixel(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};

struct Media {
  bool ok = false;
  std::string video_codec, audio_codec;
  double duration = 0;          // the container's length in seconds
  int frames = 0;               // frames decoded
  std::vector<Picture> at;      // the picture shown at each time asked for
  Picture last;                 // the last frame
  std::vector<float> sound;     // mono, at the rate asked for
};

// Samples converted from one mono or multi-channel stream to mono float at `rate`.
class Resampler {
 public:
  Resampler(const AVChannelLayout* layout, AVSampleFormat format, int in_rate, int rate) {
    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);
    swr_alloc_set_opts2(&swr_, &mono, AV_SAMPLE_FMT_FLT, rate, const_cast<AVChannelLayout*>(layout), format, in_rate, 0,
                        nullptr);
    swr_init(swr_);
  }
  ~Resampler() { swr_free(&swr_); }
  void add(const uint8_t* const* data, int count, std::vector<float>& out) {
    const int room = swr_get_out_samples(swr_, count) + 64;
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(room));
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(&out[at])};
    const int got = swr_convert(swr_, dst, room, const_cast<const uint8_t**>(data), count);
    out.resize(at + static_cast<size_t>(std::max(got, 0)));
  }

 private:
  SwrContext* swr_ = nullptr;
};

inline Picture to_rgb(const AVFrame* f) {
  Picture p;
  p.w = f->width;
  p.h = f->height;
  p.rgb.resize(static_cast<size_t>(p.w) * p.h * 3);
  SwsContext* c = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width, f->height,
                                 AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
  uint8_t* dst[1] = {p.rgb.data()};
  const int stride[1] = {p.w * 3};
  sws_scale(c, f->data, f->linesize, 0, f->height, dst, stride);
  sws_freeContext(c);
  return p;
}

// Decodes the whole file: the pictures shown at `times` (seconds, ascending), the last
// frame, and the sound at `rate`.
inline Media probe(const std::string& path, std::vector<double> times = {}, int rate = 48000) {
  av_log_set_level(AV_LOG_QUIET);
  Media m;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return m;
  if (avformat_find_stream_info(fmt, nullptr) < 0) {
    avformat_close_input(&fmt);
    return m;
  }
  m.duration = fmt->duration > 0 ? fmt->duration / double(AV_TIME_BASE) : 0;
  const int vi = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int ai = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  AVCodecContext* dec[2] = {nullptr, nullptr};
  const int index[2] = {vi, ai};
  for (int k = 0; k < 2; ++k) {
    if (index[k] < 0) continue;
    const AVCodecParameters* par = fmt->streams[index[k]]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    (k ? m.audio_codec : m.video_codec) = avcodec_get_name(par->codec_id);
    dec[k] = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec[k], par);
    avcodec_open2(dec[k], codec, nullptr);
  }
  Resampler* resampler = nullptr;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  size_t next_time = 0;
  bool have = false;
  auto take = [&](int k) {
    while (avcodec_receive_frame(dec[k], frame) >= 0) {
      if (k == 0) {
        const AVRational tb = fmt->streams[vi]->time_base;
        const int64_t ts = frame->best_effort_timestamp;
        const double t = ts == AV_NOPTS_VALUE ? 0 : ts * av_q2d(tb);
        // The picture before this one was shown up to t.
        while (have && next_time < times.size() && times[next_time] < t) {
          m.at.push_back(m.last);
          ++next_time;
        }
        m.last = to_rgb(frame);
        have = true;
        ++m.frames;
      } else {
        if (!resampler) resampler = new Resampler(&frame->ch_layout, static_cast<AVSampleFormat>(frame->format),
                                                  frame->sample_rate, rate);
        resampler->add(frame->extended_data, frame->nb_samples, m.sound);
      }
    }
  };
  while (av_read_frame(fmt, pkt) >= 0) {
    for (int k = 0; k < 2; ++k)
      if (dec[k] && pkt->stream_index == index[k] && avcodec_send_packet(dec[k], pkt) >= 0) take(k);
    av_packet_unref(pkt);
  }
  for (int k = 0; k < 2; ++k)
    if (dec[k]) {
      avcodec_send_packet(dec[k], nullptr);
      take(k);
    }
  while (have && next_time < times.size()) {
    m.at.push_back(m.last);
    ++next_time;
  }
  m.ok = have || ai >= 0;
  delete resampler;
  av_frame_free(&frame);
  av_packet_free(&pkt);
  for (auto& d : dec) avcodec_free_context(&d);
  avformat_close_input(&fmt);
  return m;
}

// The normalised cross-correlation of a and b with b shifted by `lag` samples.
inline double correlation(const std::vector<float>& a, const std::vector<float>& b, long lag) {
  double ab = 0, aa = 0, bb = 0;
  for (long i = 0; i < static_cast<long>(a.size()); ++i) {
    const long j = i - lag;
    if (j < 0 || j >= static_cast<long>(b.size())) continue;
    ab += double(a[i]) * b[j];
    aa += double(a[i]) * a[i];
    bb += double(b[j]) * b[j];
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

}  // namespace media_probe
