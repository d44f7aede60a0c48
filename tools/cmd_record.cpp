// voqtool record: replays a VOQ file in virtual time, as a caller saw it arrive (at once or at
// a modem line's pace), and encodes what the monitor shows, and what the FM card and the
// speaker play, into a WebM or MP4 video, or the mode's own pixels into an animated GIF.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/files/file_writer.h"
#include "platform/graphics/display.h"
#include "platform/host/host.h"
#include "platform/machine/dos.h"
#include "platform/machine/machine.h"
#include "platform/machine/mouse_driver.h"
#include "tools/media_writer.h"
#include "tools/record_help.h"
#include "tools/replay_setup.h"
#include "tools/sound_end.h"
#include "tools/subcommand.h"
#include "voq/line_speed.h"
#include "voq/state.h"
#include "voq/replay.h"
#include "voq/session.h"
#include "voq/state.h"

namespace voqtool {
namespace {

// Frame rates taken: a video's, and a GIF's, whose delays are counted in hundredths of a
// second (and which browsers slow down below two hundredths).
constexpr int kMaxFps = 120;
constexpr int kMaxGifFps = 50;
// The largest frame a video is made at.
constexpr int kMaxWidth = 7680, kMaxHeight = 4320;
// The longest hold after the file's end, in seconds.
constexpr double kMaxHold = 3600;
// How often the progress line is redrawn.
constexpr auto kProgressInterval = std::chrono::milliseconds(200);

// What the recording is made of, and where it stands.
struct Recording {
  std::string input, output;
  MediaKind kind = MediaKind::WebM;
  int fps = 30;
  int width = 960, height = 720;  // a video's frame; a GIF's is the mode's
  bool sound = false;
  MediaWriter writer;
  int64_t next_slot = 0;          // the first frame slot not yet taken
  bool have_frame = false;        // a frame has been given
  uint64_t seen_generation = 0;   // the display's change count at the last frame
  uint64_t seen_cursor = 0;       // the cursor's, for a video (the GIF has no cursor)
  int seen_height = 0;
  std::vector<uint32_t> picture;  // the monitor's picture at the mode's size
  std::vector<uint8_t> indexed;   // a GIF frame
  std::vector<int16_t> samples;   // sound taken from the capture, not yet encoded
  bool failed = false;
  // The progress line: shown on a terminal only.
  bool progress = false;
  std::chrono::steady_clock::time_point started, last_progress;
};

// The recording under way (the machine's time watch and the close paths reach it here).
Recording rec;

// Slots that begin before machine time `cycles`.
int64_t slots_before(uint64_t cycles) {
  return static_cast<int64_t>((static_cast<unsigned __int128>(cycles) * rec.fps + pc::kPitHz - 1) / pc::kPitHz);
}

// Says why the file could not be made, gives it up and ends the process.
[[noreturn]] void fail_and_exit() {
  if (rec.progress) std::fprintf(stderr, "\r\033[K");
  if (rec.writer.error_number()) say_write_failed("record", rec.output, rec.writer.error_number());
  else std::fprintf(stderr, "voqtool record: cannot encode %s: %s\n", rec.output.c_str(), rec.writer.error().c_str());
  rec.writer.abandon();
  pc::machine_set_time_watch(nullptr);
  pc::dos_exit(1);
  std::abort();
}

// The frame of slot `slot`: given only when the picture changed since the last one (the one
// before goes on showing otherwise).
void take_frame(int64_t slot) {
  const pc::Display& d = pc::display();
  const bool gif = rec.kind == MediaKind::Gif;
  const uint64_t cursor = gif ? 0 : pc::mouse_cursor_generation();
  if (rec.have_frame && d.generation == rec.seen_generation && cursor == rec.seen_cursor && d.height == rec.seen_height)
    return;
  rec.have_frame = true;
  rec.seen_generation = d.generation;
  rec.seen_cursor = cursor;
  rec.seen_height = d.height;
  bool ok;
  if (gif) {
    // The visual page's own colour indices, on a canvas of the GIF's size (a mode of another
    // height than the file's last one is shown from the top, on colour 0).
    std::fill(rec.indexed.begin(), rec.indexed.end(), 0);
    const uint8_t* page = d.page_memory[d.visual_page];
    const int rows = std::min(d.height, rec.height);
    for (size_t i = 0, n = static_cast<size_t>(rows) * rec.width; i < n; ++i) rec.indexed[i] = page[i] & 15;
    uint32_t palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = pc::ega_to_rgb(d.palette[i] & 63);
    ok = rec.writer.add_frame_indexed(rec.indexed.data(), palette, slot);
  } else {
    rec.picture.resize(static_cast<size_t>(d.width) * d.height);
    pc::host_compose_picture(rec.picture.data(), d.width, d.height);
    ok = rec.writer.add_picture(rec.picture.data(), d.width, d.height, slot);
  }
  if (!ok) rec.failed = true;
}

// The sound the capture has made so far goes to the encoder.
void take_sound() {
  if (!rec.sound) return;
  pc::audio_take_samples(rec.samples);
  if (!rec.samples.empty() && !rec.writer.add_sound(rec.samples.data(), rec.samples.size())) rec.failed = true;
  rec.samples.clear();
}

void show_progress(bool force) {
  if (!rec.progress) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - rec.last_progress < kProgressInterval) return;
  rec.last_progress = now;
  const double encoded = static_cast<double>(pc::machine_cycles()) / pc::kPitHz;
  const double wall = std::chrono::duration<double>(now - rec.started).count();
  const uint32_t length = voqbrush::voq.reader.file_length;
  const uint32_t read = std::min<uint32_t>(voqbrush::voq.reader.f_ct + 1, length);
  std::fprintf(stderr, "\r\033[Krecord: %u of %u bytes read, %.1f s encoded, %.1fx", read, length, encoded,
               wall > 0 ? encoded / wall : 0.0);
  std::fflush(stderr);
}

// The machine's clock is about to move on to `to`: every slot that begins before then shows
// the picture as it stands now.
void watch_time(uint64_t to) {
  const int64_t due = slots_before(to);
  for (; rec.next_slot < due && !rec.failed; ++rec.next_slot) take_frame(rec.next_slot);
  take_sound();
  if (rec.failed) fail_and_exit();
  show_progress(false);
}

// Ends the video at the present machine time and puts the file in place: at the end of the
// hold, or where the limit or a Ctrl-C stopped the replay.
int finish_recording() {
  const uint64_t end = pc::machine_cycles();
  watch_time(std::max<uint64_t>(end, 1));  // a replay that took no time still has its picture
  pc::machine_set_time_watch(nullptr);
  if (rec.sound) {
    pc::audio_advance(end, true);
    take_sound();
    if (rec.failed) fail_and_exit();
  }
  const int64_t end_slot = std::max<int64_t>(1, slots_before(end));
  if (!rec.writer.finish(end_slot)) fail_and_exit();
  if (rec.progress) std::fprintf(stderr, "\r\033[K");
  const long long size = pc::regular_file_size(rec.output);
  const double seconds = static_cast<double>(end_slot) / rec.fps;
  if (size >= 0) std::printf("%s: %.2f s, %lld bytes\n", rec.output.c_str(), seconds, size);
  else std::printf("%s: %.2f s\n", rec.output.c_str(), seconds);
  return 0;
}

// A signal ends the recording: the file being made is given up (an old one stays as it was),
// and the process ends as the signal asks. Otherwise the script of keys is used up and the
// file waits for one: an Enter comes a minute later, as in the other replays.
void on_close(const pc::CloseRequest& request) {
  if (request.reason == pc::CloseReason::Signal) {
    pc::machine_set_time_watch(nullptr);
    rec.writer.abandon();
    if (rec.progress) std::fprintf(stderr, "\r\033[K");
    std::fprintf(stderr, "voqtool record: interrupted; %s is not written\n", rec.output.c_str());
    pc::host_default_close(request);
  }
  pc::script_type(pc::machine_cycles() + pc::ms_cycles(60000), "\r");
}

// Starts the replay of the file in the command buffer: the editor's break handlers, the limit
// of virtual time (which ends it through `finish`), the session, the keys.
void begin_replay(const ReplayArgs& replay, int (*finish)()) {
  install_quiet_break_handlers();
  stop_replay_at_limit("record", replay.max_seconds, finish);
  voqbrush::voq_session_start(true);
  type_keys_and_enters(replay.keys);
}

// The height of the picture the replay ends with, found by replaying the loaded file at once
// in a child process (a GIF's frames all have that size, so that its last one is the render):
// 350, the start-up mode's, when it cannot be told. The file is read only once, by the
// parent, so that a pipe gives both replays the same bytes.
int final_mode_height(const ReplayArgs& replay) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return 350;
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child < 0) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    return 350;
  }
  if (child == 0) {
    close(pipe_fds[0]);
    // The parent says whatever is to be said about the file.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    static int report_fd;
    report_fd = pipe_fds[1];
    auto report = []() {
      const int h = pc::display().height;
      return write(report_fd, &h, sizeof h) == sizeof h ? 0 : 1;
    };
    begin_replay(replay, report);
    voqbrush::display_file();
    _exit(report());
  }
  close(pipe_fds[1]);
  int height = 0;
  const bool got = read(pipe_fds[0], &height, sizeof height) == sizeof height;
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return got && (height == 200 || height == 350 || height == 480) ? height : 350;
}

// A whole number within [lo, hi].
bool parse_int(const std::string& s, int lo, int hi, int* v) {
  if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  const long n = std::strtol(s.c_str(), nullptr, 10);
  if (n < lo || n > hi) return false;
  *v = static_cast<int>(n);
  return true;
}

// Seconds: digits with at most one decimal point, from 0 to kMaxHold.
bool parse_hold(const std::string& s, double* v) {
  if (s.empty() || s.size() > 12 || s.find_first_not_of("0123456789.") != std::string::npos ||
      std::count(s.begin(), s.end(), '.') > 1 || s == ".")
    return false;
  const double d = std::strtod(s.c_str(), nullptr);
  if (!(d >= 0 && d <= kMaxHold)) return false;
  *v = d;
  return true;
}

// WxH, each even (the video's colour planes are halved) and within the largest frame.
bool parse_size(const std::string& s, int* w, int* h) {
  const size_t x = s.find('x');
  if (x == std::string::npos) return false;
  if (!parse_int(s.substr(0, x), 16, kMaxWidth, w) || !parse_int(s.substr(x + 1), 16, kMaxHeight, h)) return false;
  return *w % 2 == 0 && *h % 2 == 0;
}

int run_record(const Args& args) {
  ReplayArgs replay;
  std::vector<std::pair<std::string, std::string>> given;
  if (!parse_replay_args(args, replay, {}, {"-o", "--baud", "--fps", "--size", "--hold"}, given))
    return usage_error("record");
  uint32_t baud = 0;
  double hold = 2;
  int fps = 0, width = 960, height = 720;
  bool sized = false;
  std::string output;
  for (const auto& [name, value] : given) {
    bool ok = true;
    if (name == "-o") output = value;
    if (name == "--baud") ok = parse_baud(value, &baud);
    if (name == "--fps") ok = parse_int(value, 1, kMaxFps, &fps);
    if (name == "--size") ok = sized = parse_size(value, &width, &height);
    if (name == "--hold") ok = parse_hold(value, &hold);
    if (!ok) return usage_error("record");
  }
  if (output.empty()) output = output_name(replay.file, ".webm");
  MediaKind kind;
  if (!media_kind_for(output, &kind)) {
    std::fprintf(stderr, "voqtool record: cannot write %s: the name must end in .webm, .mp4 or .gif\n", output.c_str());
    return 2;
  }
  if (kind == MediaKind::Gif && sized) {
    std::fprintf(stderr, "voqtool record: a GIF has the mode's own pixels; --size is for .webm and .mp4\n");
    return 2;
  }
  if (kind == MediaKind::Gif && fps > kMaxGifFps) {
    std::fprintf(stderr, "voqtool record: a GIF takes at most %d frames a second\n", kMaxGifFps);
    return 2;
  }
  if (!check_replay_input("record", replay.file)) return 1;
  if (output_is_input("record", output, replay.file)) return 1;

  rec.input = replay.file;
  rec.output = output;
  rec.kind = kind;
  rec.fps = fps ? fps : kind == MediaKind::Gif ? 10 : 30;
  rec.sound = kind != MediaKind::Gif;
  MediaSettings settings;
  settings.kind = kind;
  settings.fps = rec.fps;
  settings.sound = rec.sound;
  // Encoders side by side: one a core, up to six (each holds some 60 MB).
  settings.threads = std::clamp(static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)), 1, 6);
  pc::MachineConfig config;
  config.time = pc::TimeMode::Virtual;
  config.backend = pc::Backend::Headless;
  pc::machine_reset(config);
  errno = 0;
  if (!voqbrush::voq_load_file(replay.file.c_str())) {
    const int error = errno ? errno : EIO;
    std::fprintf(stderr, "voqtool record: cannot read %s: %s\n", replay.file.c_str(), std::strerror(error));
    return 1;
  }
  if (kind == MediaKind::Gif) {
    rec.width = pc::kScreenWidth;
    rec.height = final_mode_height(replay);
    rec.indexed.assign(static_cast<size_t>(rec.width) * rec.height, 0);
  } else {
    rec.width = width;
    rec.height = height;
  }
  settings.width = rec.width;
  settings.height = rec.height;
  if (!rec.writer.open(output, settings)) {
    if (rec.writer.error_number()) say_write_failed("record", output, rec.writer.error_number());
    else std::fprintf(stderr, "voqtool record: cannot encode %s: %s\n", output.c_str(), rec.writer.error().c_str());
    return 1;
  }
  if (rec.sound) pc::audio_open_memory();
  pc::host_set_close_hook(on_close);
  begin_replay(replay, finish_recording);
  voqbrush::line_speed_set(baud);
  rec.progress = isatty(2);
  rec.started = std::chrono::steady_clock::now();
  rec.last_progress = rec.started - kProgressInterval;  // the line shows from the start
  pc::machine_set_time_watch(watch_time);
  voqbrush::display_file();

  // The last picture is held; a video's sound plays to its end as well.
  const uint64_t hold_end = pc::machine_cycles() + static_cast<uint64_t>(std::llround(hold * pc::kPitHz));
  uint64_t music_end = 0;
  bool sound_over = !rec.sound;
  while (!sound_over || pc::machine_cycles() < hold_end) {
    if (!sound_over) {
      sound_over = sound_step_and_check_end(&music_end);
      continue;
    }
    pc::machine_wait_cycles(std::min<uint64_t>(hold_end - pc::machine_cycles(), pc::kPitHz / 100));
  }
  return finish_recording();
}

const Registration reg({"record", kRecordUsage, run_record, record_help});

}  // namespace
}  // namespace voqtool
