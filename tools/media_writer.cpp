// The video file of a replay, through FFmpeg's encoders and muxers, written by the one file
// writer through a stream of our own.
#include "tools/media_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/audio/audio.h"
#include "platform/files/file_writer.h"
#include "tools/frame_scaler.h"

namespace voqtool {

// The rate both sound codecs are given (Opus takes no other; AAC is at home there).
constexpr int kCodecRate = 48000;
// Bytes FFmpeg hands the stream at a time.
constexpr int kIoBufferSize = 1 << 16;
// The length of a video's stretches (each begins with a key frame), in seconds.
constexpr int kStretchSeconds = 5;
// Pictures waiting for an encoder, in bytes, beyond which the replay waits for the encoders.
constexpr size_t kMaxWaitingBytes = size_t(256) << 20;

// A picture of a stretch: the whole picture, or the rows that changed since the one before.
// A mode's picture has 16 colours (and the cursor's): the rows are kept as a byte a pixel
// with a table of the colours, or pixel for pixel where a picture has more than 256.
struct StoredPicture {
  int64_t slot = 0;
  int w = 0, h = 0;
  bool whole = false;
  std::vector<int> rows;           // the rows given, when not whole
  std::vector<uint32_t> colours;   // the colours `numbers` stand for
  std::vector<uint8_t> numbers;    // the rows' pixels as colour numbers
  std::vector<uint32_t> rgb;       // the rows' pixels themselves, past 256 colours

  void add_row(const uint32_t* row) {
    if (!rgb.empty()) {
      rgb.insert(rgb.end(), row, row + w);
      return;
    }
    for (int x = 0; x < w; ++x) {
      const uint32_t c = row[x];
      if (cached < colours.size() && colours[cached] == c) {
        numbers.push_back(static_cast<uint8_t>(cached));
        continue;
      }
      size_t i = std::find(colours.begin(), colours.end(), c) - colours.begin();
      if (i == colours.size()) {
        if (colours.size() == 256) {
          // More colours than a byte tells: the rows so far, and the rest, pixel for pixel.
          for (uint8_t n : numbers) rgb.push_back(colours[n]);
          numbers.clear();
          rgb.insert(rgb.end(), row + x, row + w);
          return;
        }
        colours.push_back(c);
      }
      cached = i;
      numbers.push_back(static_cast<uint8_t>(i));
    }
  }
  // Row k of those given, as pixels.
  void put_row(size_t k, uint32_t* out) const {
    const size_t at = k * static_cast<size_t>(w);
    if (!rgb.empty()) {
      std::memcpy(out, &rgb[at], static_cast<size_t>(w) * 4);
      return;
    }
    for (int x = 0; x < w; ++x) out[x] = colours[numbers[at + static_cast<size_t>(x)]];
  }
  size_t row_count() const { return whole ? static_cast<size_t>(h) : rows.size(); }
  size_t bytes() const { return numbers.size() + rgb.size() * 4 + colours.size() * 4 + rows.size() * 4; }

 private:
  size_t cached = 0;  // the colour number of the last pixel
};

// A stretch of the video, from its first slot (a whole picture there) up to end_slot.
struct Stretch {
  int64_t first_slot = 0, end_slot = 0;
  bool last = false;             // the video's end: its last picture is given again at the end
  std::vector<StoredPicture> pictures;
  size_t bytes = 0;
  // What the encoder made of it, once done.
  bool done = false;
  int error = 0;                 // an FFmpeg error code
  std::string why;
  std::vector<AVPacket*> packets;
  ~Stretch() {
    for (AVPacket* p : packets) av_packet_free(&p);
  }
};

bool media_kind_for(const std::string& path, MediaKind* kind) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (ext == "webm") *kind = MediaKind::WebM;
  else if (ext == "mp4") *kind = MediaKind::Mp4;
  else if (ext == "gif") *kind = MediaKind::Gif;
  else return false;
  return true;
}

struct MediaWriter::State {
  MediaSettings settings;
  pc::FileWrite* file = nullptr;
  FILE* stream = nullptr;
  int io_errno = 0;          // the first errno the stream met
  int64_t position = 0;      // where the stream stands
  int64_t size = 0;          // bytes in the file
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  // The file opened again for reading, for an MP4's second pass that moves its index to the
  // front (-1: none).
  int reread_fd = -1;
  // The container keeps the codecs' headers (read by the encoder threads).
  bool global_header = false;
  AVPacket* packet = nullptr;

  // A GIF's encoder. A video's gives the stream its settings and goes once the header is
  // written: each stretch has an encoder of its own with the same settings.
  AVCodecContext* video = nullptr;
  AVStream* video_stream = nullptr;
  AVFrame* frame = nullptr;      // a GIF's frame last given (sent again to end the video)
  int64_t last_slot = -1;        // the slot of the last picture given

  // A video's stretches: the one being filled, those waiting for or being encoded, in order.
  std::unique_ptr<Stretch> filling;
  std::deque<std::shared_ptr<Stretch>> pending;
  std::deque<std::shared_ptr<Stretch>> to_encode;
  size_t waiting_bytes = 0;
  std::vector<uint32_t> shown;   // the last picture given, at its mode's size
  int shown_w = 0, shown_h = 0;
  std::mutex lock;
  std::condition_variable work, finished;
  bool stopping = false;
  std::vector<std::thread> encoders;

  AVCodecContext* audio = nullptr;
  AVStream* audio_stream = nullptr;
  SwrContext* resampler = nullptr;
  AVAudioFifo* fifo = nullptr;
  AVFrame* sound = nullptr;
  int frame_samples = 0;         // samples per sound frame the codec takes
  int64_t sound_pts = 0;         // samples at kCodecRate handed to the encoder
  std::vector<uint8_t> resampled;

  ~State() {
    stop_encoders();
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    av_frame_free(&frame);
    av_frame_free(&sound);
    av_packet_free(&packet);
    swr_free(&resampler);
    if (fifo) av_audio_fifo_free(fifo);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    if (format) {
      format->pb = nullptr;
      avformat_free_context(format);
    }
    if (file) pc::file_write_abandon(file);
    if (reread_fd >= 0) close(reread_fd);
  }

  void stop_encoders() {
    {
      std::lock_guard<std::mutex> hold(lock);
      stopping = true;
    }
    work.notify_all();
    for (std::thread& t : encoders) t.join();
    encoders.clear();
  }
};

namespace {

using State = MediaWriter::State;

std::string av_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

int write_bytes(void* opaque, uint8_t* data, int size) {
  auto* s = static_cast<State*>(opaque);
  if (s->io_errno) return AVERROR(s->io_errno);
  if (std::fwrite(data, 1, static_cast<size_t>(size), s->stream) != static_cast<size_t>(size)) {
    s->io_errno = errno ? errno : EIO;
    return AVERROR(s->io_errno);
  }
  s->position += size;
  s->size = std::max(s->size, s->position);
  return size;
}

int64_t seek_bytes(void* opaque, int64_t offset, int whence) {
  auto* s = static_cast<State*>(opaque);
  if (whence & AVSEEK_SIZE) return s->size;
  whence &= ~AVSEEK_FORCE;
  int64_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? s->position + offset : s->size + offset;
  if (to < 0) return AVERROR(EINVAL);
  // A seek writes out what the stream holds first: its failure is the write's.
  if (fseeko(s->stream, static_cast<off_t>(to), SEEK_SET) != 0) {
    s->io_errno = errno ? errno : EIO;
    return AVERROR(s->io_errno);
  }
  s->position = to;
  return to;
}

}  // namespace

MediaWriter::MediaWriter() = default;
MediaWriter::~MediaWriter() = default;

int64_t MediaWriter::bytes_written() const { return state_ ? state_->size : 0; }

void MediaWriter::abandon() { state_.reset(); }

// Sets error_ from an FFmpeg failure (or the stream's own errno, which says it better).
static bool failed(State* s, std::string& error, int& number, int code, const char* what = nullptr) {
  if (s && s->io_errno) {
    number = s->io_errno;
    error = std::strerror(number);
  } else {
    number = 0;
    error = what ? std::string(what) + ": " + av_text(code) : av_text(code);
  }
  return false;
}

// Takes every packet the encoder has ready and hands it to the muxer.
static int drain(State* s, AVCodecContext* codec, AVStream* stream) {
  for (;;) {
    int r = avcodec_receive_packet(codec, s->packet);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
    if (r < 0) return r;
    // A GIF's frame lasts at least one slot.
    if (codec == s->video && s->packet->duration <= 0) s->packet->duration = 1;
    av_packet_rescale_ts(s->packet, codec->time_base, stream->time_base);
    s->packet->stream_index = stream->index;
    r = av_interleaved_write_frame(s->format, s->packet);
    if (r < 0) return r;
  }
}

static AVCodecContext* open_video(const State* s, std::string& why) {
  const MediaSettings& m = s->settings;
  const char* name = m.kind == MediaKind::WebM ? "libvpx-vp9" : m.kind == MediaKind::Mp4 ? "libx264" : "gif";
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (!codec) {
    why = std::string("no ") + name + " encoder in this FFmpeg";
    return nullptr;
  }
  AVCodecContext* c = avcodec_alloc_context3(codec);
  c->width = m.width;
  c->height = m.height;
  c->time_base = AVRational{1, m.fps};
  c->framerate = AVRational{m.fps, 1};
  c->sample_aspect_ratio = AVRational{1, 1};
  AVDictionary* opts = nullptr;
  if (m.kind == MediaKind::Gif) {
    c->pix_fmt = AV_PIX_FMT_PAL8;
  } else {
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_SMPTE170M;
    c->color_primaries = AVCOL_PRI_SMPTE170M;
    c->color_trc = AVCOL_TRC_SMPTE170M;
    // One thread each: the stretches are encoded side by side. No frame is held back for a
    // later one, so that the stretches' packets follow one another in time as they are.
    c->gop_size = m.fps * 10;
    c->thread_count = 1;
    c->max_b_frames = 0;
    if (m.kind == MediaKind::WebM) {
      // Constant quality, tuned for flat drawn pictures, at the encoder's quickest pace.
      c->bit_rate = 0;
      av_dict_set(&opts, "crf", "40", 0);
      av_dict_set(&opts, "deadline", "realtime", 0);
      av_dict_set(&opts, "cpu-used", "8", 0);
      av_dict_set(&opts, "tune-content", "screen", 0);
      av_dict_set(&opts, "lag-in-frames", "0", 0);
    } else {
      av_dict_set(&opts, "preset", "veryfast", 0);
      av_dict_set(&opts, "tune", "animation", 0);
      av_dict_set(&opts, "crf", "20", 0);
    }
  }
  if (s->global_header) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int r = avcodec_open2(c, codec, &opts);
  av_dict_free(&opts);
  if (r < 0) {
    why = std::string(name) + ": " + av_text(r);
    avcodec_free_context(&c);
  }
  return c;
}

static AVCodecContext* open_audio(State* s, std::string& why) {
  const bool opus = s->settings.kind == MediaKind::WebM;
  const char* name = opus ? "libopus" : "aac";
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (!codec) {
    why = std::string("no ") + name + " encoder in this FFmpeg";
    return nullptr;
  }
  AVCodecContext* c = avcodec_alloc_context3(codec);
  // The first sample format the encoder takes (float where it has the choice).
  c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
  for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
    if (*f == AV_SAMPLE_FMT_FLT || *f == AV_SAMPLE_FMT_FLTP) c->sample_fmt = *f;
  c->sample_rate = kCodecRate;
  av_channel_layout_default(&c->ch_layout, 1);
  c->bit_rate = opus ? 96000 : 128000;
  c->time_base = AVRational{1, kCodecRate};
  if (s->global_header) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int r = avcodec_open2(c, codec, nullptr);
  if (r < 0) {
    why = std::string(name) + ": " + av_text(r);
    avcodec_free_context(&c);
  }
  return c;
}

static void encoder_thread(State* s);

// ---- An MP4's second pass ----
// The muxer puts the index (moov) before the pictures and sound once they are written, so that
// a player can start before the whole file has come: it reads the file back through a stream
// of its own while it moves the data up.

// Where the second pass's reading stands.
struct Reread {
  int fd;
  int64_t position = 0;
};

static int reread_bytes(void* opaque, uint8_t* data, int size) {
  auto* r = static_cast<Reread*>(opaque);
  const ssize_t n = pread(r->fd, data, static_cast<size_t>(size), static_cast<off_t>(r->position));
  if (n < 0) return AVERROR(errno);
  if (n == 0) return AVERROR_EOF;
  r->position += n;
  return static_cast<int>(n);
}

static int64_t reread_seek(void* opaque, int64_t offset, int whence) {
  auto* r = static_cast<Reread*>(opaque);
  struct stat st;
  const int64_t size = fstat(r->fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
  if (whence & AVSEEK_SIZE) return size >= 0 ? size : AVERROR(errno);
  whence &= ~AVSEEK_FORCE;
  const int64_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? r->position + offset : size + offset;
  if (to < 0) return AVERROR(EINVAL);
  r->position = to;
  return to;
}

static int open_for_reread(AVFormatContext* format, AVIOContext** pb, const char*, int flags, AVDictionary**) {
  auto* s = static_cast<State*>(format->opaque);
  if (!(flags & AVIO_FLAG_READ) || (flags & AVIO_FLAG_WRITE) || s->reread_fd < 0) return AVERROR(EINVAL);
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  auto* r = new Reread{s->reread_fd};
  *pb = avio_alloc_context(buffer, kIoBufferSize, 0, r, reread_bytes, nullptr, reread_seek);
  if (!*pb) {
    av_free(buffer);
    delete r;
    return AVERROR(ENOMEM);
  }
  return 0;
}

static int close_reread(AVFormatContext*, AVIOContext* pb) {
  if (!pb) return 0;
  delete static_cast<Reread*>(pb->opaque);
  av_freep(&pb->buffer);
  avio_context_free(&pb);
  return 0;
}

bool MediaWriter::open(const std::string& path, const MediaSettings& settings) {
  state_.reset();
  // What goes wrong is told in the program's own words; FFmpeg's chatter stays out.
  av_log_set_level(AV_LOG_QUIET);
  auto s = std::make_unique<State>();
  s->settings = settings;
  const char* format_name = settings.kind == MediaKind::WebM ? "webm" : settings.kind == MediaKind::Mp4 ? "mp4" : "gif";
  if (avformat_alloc_output_context2(&s->format, nullptr, format_name, nullptr) < 0 || !s->format) {
    error_ = std::string("no ") + format_name + " muxer in this FFmpeg";
    errno_ = 0;
    return false;
  }
  s->global_header = s->format->oformat->flags & AVFMT_GLOBALHEADER;
  std::string why;
  s->video = open_video(s.get(), why);
  if (s->video && settings.sound && settings.kind != MediaKind::Gif) s->audio = open_audio(s.get(), why);
  if (!s->video || (settings.sound && settings.kind != MediaKind::Gif && !s->audio)) {
    error_ = why;
    errno_ = 0;
    return false;
  }

  int error = 0;
  s->file = pc::file_write_begin(path, &error);
  if (!s->file) {
    errno_ = error;
    error_ = std::strerror(error);
    return false;
  }
  s->stream = pc::file_write_stream(s->file);
  if (!s->stream) {
    errno_ = errno ? errno : EIO;
    error_ = std::strerror(errno_);
    return false;
  }
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  s->io = avio_alloc_context(buffer, kIoBufferSize, 1, s.get(), nullptr, write_bytes, seek_bytes);
  s->format->pb = s->io;
  s->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  s->format->url = av_strdup(path.c_str());
  if (settings.kind == MediaKind::Mp4) {
    // The file as written so far, read through a descriptor of its own (the writer's takes
    // no reads). Where it cannot be had, the index stays at the end, as the muxer puts it.
    const std::string self = "/proc/self/fd/" + std::to_string(fileno(s->stream));
    s->reread_fd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
    if (s->reread_fd >= 0) {
      s->format->opaque = s.get();
      s->format->io_open = open_for_reread;
      s->format->io_close2 = close_reread;
    }
  }

  s->video_stream = avformat_new_stream(s->format, nullptr);
  avcodec_parameters_from_context(s->video_stream->codecpar, s->video);
  s->video_stream->time_base = s->video->time_base;
  s->video_stream->avg_frame_rate = s->video->framerate;
  if (s->audio) {
    s->audio_stream = avformat_new_stream(s->format, nullptr);
    avcodec_parameters_from_context(s->audio_stream->codecpar, s->audio);
    s->audio_stream->time_base = s->audio->time_base;
    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);
    int r = swr_alloc_set_opts2(&s->resampler, &s->audio->ch_layout, s->audio->sample_fmt, kCodecRate, &mono,
                                AV_SAMPLE_FMT_S16, static_cast<int>(pc::kAudioRate), 0, nullptr);
    if (r >= 0) r = swr_init(s->resampler);
    if (r < 0) return failed(nullptr, error_, errno_, r, "resampler");
    s->frame_samples = s->audio->frame_size > 0 ? s->audio->frame_size : 1024;
    s->fifo = av_audio_fifo_alloc(s->audio->sample_fmt, 1, s->frame_samples * 4);
    s->sound = av_frame_alloc();
  }

  // The sound waits in the muxer for the video's stretches, however far behind they come.
  s->format->max_interleave_delta = 0;
  AVDictionary* mux = nullptr;
  if (s->reread_fd >= 0) av_dict_set(&mux, "movflags", "+faststart", 0);
  if (settings.kind == MediaKind::Gif)
    av_dict_set_int(&mux, "final_delay", std::max(1, (100 + settings.fps / 2) / settings.fps), 0);
  int r = avformat_write_header(s->format, &mux);
  av_dict_free(&mux);
  if (r < 0) return failed(s.get(), error_, errno_, r);
  s->packet = av_packet_alloc();
  if (settings.kind == MediaKind::Gif) {
    s->frame = av_frame_alloc();
    s->frame->format = s->video->pix_fmt;
    s->frame->width = settings.width;
    s->frame->height = settings.height;
    if (av_frame_get_buffer(s->frame, 0) < 0) return failed(nullptr, error_, errno_, AVERROR(ENOMEM));
  } else {
    // The stream's settings are known; each stretch has an encoder of its own.
    avcodec_free_context(&s->video);
    for (int i = 0; i < std::max(1, settings.threads); ++i) s->encoders.emplace_back(encoder_thread, s.get());
  }
  state_ = std::move(s);
  return true;
}

// Sends a GIF's frame as it stands, stamped with `slot`.
static int send_frame(State* s, int64_t slot) {
  s->frame->pts = slot;
  int r = avcodec_send_frame(s->video, s->frame);
  if (r < 0) return r;
  s->last_slot = slot;
  return drain(s, s->video, s->video_stream);
}

bool MediaWriter::add_frame_indexed(const uint8_t* pixels, const uint32_t palette[16], int64_t slot) {
  State* s = state_.get();
  if (!s || slot <= s->last_slot) return true;
  int r = av_frame_make_writable(s->frame);
  if (r < 0) return failed(s, error_, errno_, r);
  for (int y = 0; y < s->settings.height; ++y)
    std::memcpy(s->frame->data[0] + static_cast<ptrdiff_t>(y) * s->frame->linesize[0],
                pixels + static_cast<size_t>(y) * s->settings.width, static_cast<size_t>(s->settings.width));
  // The 16 colours, opaque; the entries after them stay unused and transparent, which leaves
  // the encoder one to mark pixels that did not change.
  auto* pal = reinterpret_cast<uint32_t*>(s->frame->data[1]);
  for (int i = 0; i < 256; ++i) pal[i] = i < 16 ? 0xFF000000u | (palette[i] & 0xFFFFFF) : 0;
  r = send_frame(s, slot);
  return r < 0 ? failed(s, error_, errno_, r) : true;
}

// ---- A video's stretches ----

// The conversion of a frame's 0x00RRGGBB pixels to the codec's colours: the range and matrix
// the stream is tagged with, pixel for pixel (the frame is already at its size).
static SwsContext* make_to_yuv(const MediaSettings& m) {
  SwsContext* c = sws_getContext(m.width, m.height, AV_PIX_FMT_BGR0, m.width, m.height, AV_PIX_FMT_YUV420P, SWS_POINT,
                                 nullptr, nullptr, nullptr);
  if (!c) return nullptr;
  const int* coefficients = sws_getCoefficients(SWS_CS_SMPTE170M);
  sws_setColorspaceDetails(c, coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
  return c;
}

// The tools an encoder thread works with, its own.
struct EncoderTools {
  FrameScaler scaler;
  SwsContext* to_yuv;
  std::vector<uint32_t> picture;  // the stretch's picture as it stands, at its mode's size
  int w = 0, h = 0;
  explicit EncoderTools(const MediaSettings& m) : scaler(m.width, m.height), to_yuv(make_to_yuv(m)) {}
  ~EncoderTools() { sws_freeContext(to_yuv); }
};

// Takes every packet the encoder has ready into the stretch.
static int collect(AVCodecContext* c, AVPacket* packet, Stretch* st) {
  for (;;) {
    int r = avcodec_receive_packet(c, packet);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
    if (r < 0) return r;
    // A frame lasts at least one slot: the last one gives the video its end.
    if (packet->duration <= 0) packet->duration = 1;
    AVPacket* kept = av_packet_alloc();
    if (!kept) return AVERROR(ENOMEM);
    av_packet_move_ref(kept, packet);
    st->packets.push_back(kept);
  }
}

// Encodes one stretch with an encoder of its own, which begins it with a key frame.
static void encode_stretch(const State* s, Stretch* st, EncoderTools& t) {
  AVCodecContext* c = open_video(s, st->why);
  if (!c) {
    st->error = AVERROR(EINVAL);
    return;
  }
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  int r = frame && packet && t.to_yuv ? 0 : AVERROR(ENOMEM);
  if (r == 0) {
    frame->format = c->pix_fmt;
    frame->width = c->width;
    frame->height = c->height;
    r = av_frame_get_buffer(frame, 0);
  }
  int64_t last_slot = -1;
  auto send = [&](int64_t slot) {
    int e = av_frame_make_writable(frame);
    if (e < 0) return e;
    const uint8_t* src[1] = {reinterpret_cast<const uint8_t*>(t.scaler.scale(t.picture.data(), t.w, t.h))};
    const int stride[1] = {c->width * 4};
    sws_scale(t.to_yuv, src, stride, 0, c->height, frame->data, frame->linesize);
    frame->pts = slot;
    last_slot = slot;
    e = avcodec_send_frame(c, frame);
    return e < 0 ? e : collect(c, packet, st);
  };
  for (size_t i = 0; r >= 0 && i < st->pictures.size(); ++i) {
    const StoredPicture& p = st->pictures[i];
    if (p.whole) {
      t.w = p.w;
      t.h = p.h;
      t.picture.resize(static_cast<size_t>(p.w) * p.h);
    }
    for (size_t k = 0; k < p.row_count(); ++k)
      p.put_row(k, &t.picture[static_cast<size_t>(p.whole ? k : p.rows[k]) * t.w]);
    r = send(p.slot);
  }
  // The video's last picture is given once more in its last slot, so that it lasts to the end.
  if (r >= 0 && st->last && last_slot >= 0 && last_slot < st->end_slot - 1) r = send(st->end_slot - 1);
  if (r >= 0) r = avcodec_send_frame(c, nullptr);
  if (r >= 0) r = collect(c, packet, st);
  if (r < 0) st->error = r;
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&c);
}

// An encoder thread: takes the stretches in turn until the writer stops.
static void encoder_thread(State* s) {
  EncoderTools tools(s->settings);
  for (;;) {
    std::shared_ptr<Stretch> st;
    {
      std::unique_lock<std::mutex> hold(s->lock);
      s->work.wait(hold, [s] { return s->stopping || !s->to_encode.empty(); });
      if (s->stopping) return;
      st = s->to_encode.front();
      s->to_encode.pop_front();
    }
    encode_stretch(s, st.get(), tools);
    {
      std::lock_guard<std::mutex> hold(s->lock);
      st->done = true;
    }
    s->finished.notify_all();
  }
}

// Hands the stretches at the head that are encoded to the muxer, in order; with `wait`, waits
// for the head one first. 0 or an FFmpeg error code (why in *why).
static int mux_encoded(State* s, bool wait, std::string* why) {
  while (!s->pending.empty()) {
    std::shared_ptr<Stretch> head = s->pending.front();
    {
      std::unique_lock<std::mutex> hold(s->lock);
      if (!head->done && !wait) return 0;
      s->finished.wait(hold, [&] { return head->done; });
    }
    wait = false;
    s->pending.pop_front();
    s->waiting_bytes -= head->bytes;
    if (head->error) {
      *why = head->why;
      return head->error;
    }
    for (AVPacket* p : head->packets) {
      av_packet_rescale_ts(p, AVRational{1, s->settings.fps}, s->video_stream->time_base);
      p->stream_index = s->video_stream->index;
      int r = av_interleaved_write_frame(s->format, p);
      if (r < 0) return r;
    }
  }
  return 0;
}

// Puts the stretch being filled in the encoders' queue; while too much waits for them, the
// replay waits for the oldest to be done.
static int seal_stretch(State* s, std::string* why) {
  std::shared_ptr<Stretch> st(s->filling.release());
  s->waiting_bytes += st->bytes;
  s->pending.push_back(st);
  {
    std::lock_guard<std::mutex> hold(s->lock);
    s->to_encode.push_back(st);
  }
  s->work.notify_one();
  const size_t most = static_cast<size_t>(2 * s->settings.threads);
  int r = mux_encoded(s, false, why);
  while (r >= 0 && !s->pending.empty() && (s->pending.size() > most || s->waiting_bytes > kMaxWaitingBytes))
    r = mux_encoded(s, true, why);
  return r;
}

// A new stretch from `first` on, beginning with the picture last given.
static void start_stretch(State* s, int64_t first) {
  s->filling = std::make_unique<Stretch>();
  Stretch& st = *s->filling;
  st.first_slot = first;
  st.end_slot = first + static_cast<int64_t>(kStretchSeconds) * s->settings.fps;
  StoredPicture p;
  p.slot = first;
  p.w = s->shown_w;
  p.h = s->shown_h;
  p.whole = true;
  for (int y = 0; y < p.h; ++y) p.add_row(&s->shown[static_cast<size_t>(y) * p.w]);
  st.bytes = p.bytes();
  st.pictures.push_back(std::move(p));
}

// Brings the stretches up to slot `slot`: those that end before it are sealed (one that holds
// nothing but its first picture is made longer instead: a still picture needs no key frames).
static int stretches_up_to(State* s, int64_t slot, std::string* why) {
  while (s->filling && slot >= s->filling->end_slot) {
    if (s->filling->pictures.size() == 1) {
      s->filling->end_slot += static_cast<int64_t>(kStretchSeconds) * s->settings.fps;
      continue;
    }
    const int64_t next = s->filling->end_slot;
    int r = seal_stretch(s, why);
    if (r < 0) return r;
    start_stretch(s, next);
  }
  return 0;
}

bool MediaWriter::add_picture(const uint32_t* pixels, int w, int h, int64_t slot) {
  State* s = state_.get();
  if (!s || slot <= s->last_slot) return true;
  std::string why;
  int r = stretches_up_to(s, slot, &why);
  if (r < 0) return failed(s, error_, errno_, r, why.empty() ? nullptr : why.c_str());
  const size_t n = static_cast<size_t>(w) * h;
  StoredPicture p;
  p.slot = slot;
  p.w = w;
  p.h = h;
  p.whole = !s->filling || slot == s->filling->first_slot || w != s->shown_w || h != s->shown_h;
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * w;
    if (!p.whole) {
      if (!std::memcmp(row, &s->shown[static_cast<size_t>(y) * w], static_cast<size_t>(w) * 4)) continue;
      p.rows.push_back(y);
    }
    p.add_row(row);
  }
  s->shown.assign(pixels, pixels + n);
  s->shown_w = w;
  s->shown_h = h;
  s->last_slot = slot;
  if (!s->filling) {
    start_stretch(s, slot);  // the video's first picture
    return true;
  }
  Stretch& st = *s->filling;
  if (slot == st.first_slot) {
    st.bytes -= st.pictures[0].bytes();
    st.pictures[0] = std::move(p);
    st.bytes += st.pictures[0].bytes();
  } else {
    st.bytes += p.bytes();
    st.pictures.push_back(std::move(p));
  }
  return true;
}

// Encodes whole frames of sound from the queue; `all` takes a short last one as well.
static int encode_sound(State* s, bool all) {
  while (av_audio_fifo_size(s->fifo) >= s->frame_samples || (all && av_audio_fifo_size(s->fifo) > 0)) {
    const int n = std::min(av_audio_fifo_size(s->fifo), s->frame_samples);
    av_frame_unref(s->sound);
    s->sound->format = s->audio->sample_fmt;
    s->sound->sample_rate = kCodecRate;
    av_channel_layout_copy(&s->sound->ch_layout, &s->audio->ch_layout);
    // A codec that takes only whole frames gets the last one filled up with silence.
    const bool whole = !(s->audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
    s->sound->nb_samples = whole ? s->frame_samples : n;
    int r = av_frame_get_buffer(s->sound, 0);
    if (r < 0) return r;
    av_samples_set_silence(s->sound->data, 0, s->sound->nb_samples, 1, s->audio->sample_fmt);
    if (av_audio_fifo_read(s->fifo, reinterpret_cast<void**>(s->sound->data), n) != n) return AVERROR(EIO);
    s->sound->pts = s->sound_pts;
    s->sound_pts += s->sound->nb_samples;
    r = avcodec_send_frame(s->audio, s->sound);
    if (r < 0) return r;
    r = drain(s, s->audio, s->audio_stream);
    if (r < 0) return r;
  }
  return 0;
}

// Resamples `count` samples (none: what the resampler still holds) into the queue.
static int resample(State* s, const int16_t* samples, int count) {
  const int room = swr_get_out_samples(s->resampler, count) + 16;
  const int bytes = av_samples_get_buffer_size(nullptr, 1, room, s->audio->sample_fmt, 1);
  if (bytes < 0) return bytes;
  s->resampled.resize(static_cast<size_t>(bytes));
  uint8_t* out[1] = {s->resampled.data()};
  const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples)};
  const int got = swr_convert(s->resampler, out, room, samples ? in : nullptr, samples ? count : 0);
  if (got < 0) return got;
  if (got > 0 && av_audio_fifo_write(s->fifo, reinterpret_cast<void**>(out), got) != got) return AVERROR(ENOMEM);
  return 0;
}

bool MediaWriter::add_sound(const int16_t* samples, size_t count) {
  State* s = state_.get();
  if (!s || !s->audio) return true;
  while (count > 0) {
    const int n = static_cast<int>(std::min<size_t>(count, 1 << 16));
    int r = resample(s, samples, n);
    if (r >= 0) r = encode_sound(s, false);
    if (r < 0) return failed(s, error_, errno_, r);
    samples += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool MediaWriter::finish(int64_t end_slot) {
  State* s = state_.get();
  if (!s) return false;
  int r = 0;
  std::string why;
  if (s->settings.kind == MediaKind::Gif) {
    // The last picture is shown to the end: it is given once more in the last slot.
    if (s->last_slot >= 0 && end_slot - 1 > s->last_slot) r = send_frame(s, end_slot - 1);
    if (r >= 0) r = avcodec_send_frame(s->video, nullptr);
    if (r >= 0) r = drain(s, s->video, s->video_stream);
  } else if (s->filling) {
    r = stretches_up_to(s, end_slot - 1, &why);
    if (r >= 0) {
      s->filling->end_slot = end_slot;
      s->filling->last = true;
      r = seal_stretch(s, &why);
    }
    while (r >= 0 && !s->pending.empty()) r = mux_encoded(s, true, &why);
  }
  if (r >= 0 && s->audio) {
    r = resample(s, nullptr, 0);
    if (r >= 0) r = encode_sound(s, true);
    if (r >= 0) r = avcodec_send_frame(s->audio, nullptr);
    if (r >= 0) r = drain(s, s->audio, s->audio_stream);
  }
  if (r >= 0) r = av_write_trailer(s->format);
  if (r >= 0) avio_flush(s->io);
  if (r < 0 || s->io_errno) {
    failed(s, error_, errno_, r < 0 ? r : AVERROR(s->io_errno), why.empty() ? nullptr : why.c_str());
    state_.reset();
    return false;
  }
  pc::FileWrite* file = s->file;
  s->file = nullptr;
  state_.reset();
  const int error = pc::file_write_finish(file);
  if (error) {
    errno_ = error;
    error_ = std::strerror(error);
    return false;
  }
  return true;
}

}  // namespace voqtool
