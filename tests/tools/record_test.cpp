// voqtool record as a program: what the files it writes show and play, read back through
// FFmpeg's decoders, against voqtool render and voqtool wav of the same files.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/converter/fixtures.h"
#include "tests/platform/files/run_program.h"
#include "tests/tools/media_probe.h"

namespace {

using media_probe::Media;
using media_probe::Picture;
using media_probe::probe;

// This run's own folder for the files the tests write, removed when the program ends.
const std::string& dir() {
  static const fixtures::Scratch scratch;
  static const std::string d = scratch.dir + "/";
  return d;
}

void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

testrun::Result voqtool(const std::vector<std::string>& args, testrun::Options opt = {}) {
  std::vector<std::string> argv = {VOQTOOL};
  argv.insert(argv.end(), args.begin(), args.end());
  opt.dir = dir();
  return testrun::run(argv, opt);
}

// 2,400 bytes: 122 groups each drawing one white vertical line, 5 pixels right of the one
// before, then spaces. At 2400 bits a second the file takes 10 s to arrive.
std::string fence() {
  std::string s;
  for (int x = 0;; x += 5) {
    const std::string g = "I#L>" + std::to_string(x) + ",0," + std::to_string(x) + ",349:\r\n";
    if (s.size() + g.size() > 2400) break;
    s += g;
  }
  return s + std::string(2400 - s.size(), ' ');
}
constexpr int kFenceLines = 122;

// The fence's lines that a picture shows: bright runs along a row above the mouse cursor
// (which a video shows where the start-up left it, in the middle).
int bright_runs(const Picture& p) {
  int runs = 0;
  bool in = false;
  for (int x = 0; x < p.w; ++x) {
    const uint32_t c = p.pixel(x, p.h / 4);
    const bool bright = ((c >> 16 & 255) + (c >> 8 & 255) + (c & 255)) > 3 * 70;
    runs += bright && !in;
    in = bright;
  }
  return runs;
}

// One frame of a video lasts this long at the default rate.
constexpr double kVideoFrame = 1.0 / 30;

TEST(Record, GifLastFrameIsTheRenderPixelForPixel) {
  // The mode changes to 640x480 and a palette entry changes while the picture builds up, so
  // the GIF's size is the last mode's and its frames carry more than one palette.
  const std::string voq =
      "I#C>1,4:L>0,0,639,349:\r\nI#R>3:C>1,4:L>0,0,639,479:B>10,10,200,120:\r\n"
      "I#S>4,36:C>1,2:L>0,479,639,0:C>1,14:O>320,240,100,80:\r\nI#S>2,9:P>400,100:\r\n";
  write_text(dir() + "modes.voq", voq);
  const testrun::Result r = voqtool({"record", "modes.voq", "-o", "modes.gif", "--baud", "1200", "--hold", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(voqtool({"render", "modes.voq", "-o", "modes.png"}).status, 0);
  const Media gif = probe(dir() + "modes.gif", {0.05});
  const Media png = probe(dir() + "modes.png");
  ASSERT_TRUE(gif.ok && png.ok);
  EXPECT_EQ(gif.video_codec, "gif");
  EXPECT_EQ(gif.last.w, 640);
  EXPECT_EQ(gif.last.h, 480);
  ASSERT_EQ(png.last.h, 480);
  EXPECT_TRUE(gif.last.rgb == png.last.rgb) << "the GIF's last frame differs from the render";
  // It builds up: the first frame is not yet the picture, and there are several.
  ASSERT_EQ(gif.at.size(), 1u);
  EXPECT_FALSE(gif.at[0].rgb == png.last.rgb);
  EXPECT_GT(gif.frames, 3);

  // Read from a pipe, the file is read once and gives the same GIF.
  mkfifo((dir() + "modes.fifo").c_str(), 0600);
  std::atomic<bool> done{false};
  std::thread feed([&] {
    std::ofstream(dir() + "modes.fifo", std::ios::binary) << voq;
    // A program that opened the pipe a second time would wait for ever: it is given an empty
    // pipe after a while, so that the fault shows as a wrong GIF.
    for (int i = 0; i < 600 && !done; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (i >= 200) {
        const int fd = open((dir() + "modes.fifo").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
      }
    }
  });
  const testrun::Result piped = voqtool({"record", "modes.fifo", "-o", "piped.gif", "--baud", "1200", "--hold", "1"});
  done = true;
  feed.join();
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(testrun::slurp(dir() + "piped.gif"), testrun::slurp(dir() + "modes.gif"));
}

TEST(Record, KeysAreTypedAsForRenderAndACtrlCEndsTheReplay) {
  // The Ctrl-C stops the replay after the first group: the long line is never drawn.
  write_text(dir() + "two.voq", "I#C>1,4:L>0,0,9,9:\r\nI#C>1,2:L>0,0,639,349:");
  for (const char* out : {"two.gif", "two.webm"}) {
    const testrun::Result r = voqtool({"record", "two.voq", "-o", out, "--keys", "a\\x03", "--hold", "0.5"});
    ASSERT_EQ(r.status, 0) << out << ": " << r.err;
    const Media m = probe(dir() + out);
    EXPECT_NEAR(m.duration, 0.5, 0.11) << out;
    if (std::string(out).ends_with(".gif")) {
      ASSERT_EQ(voqtool({"render", "two.voq", "-o", "two.png", "--keys", "a\\x03"}).status, 0);
      EXPECT_TRUE(m.last.rgb == probe(dir() + "two.png").last.rgb);
    }
    // Where the long line would run (from the top left to the bottom right, a quarter of the
    // way along) nothing is drawn.
    const Picture& p = m.last;
    const uint32_t c = p.pixel(p.w / 4, p.h / 4);
    EXPECT_LT((c >> 16 & 255) + (c >> 8 & 255) + (c & 255), 60u) << out;
  }
}

// The line's pace and the hold, in each kind of file.
TEST(Record, TheLineSpeedPacesTheVideoAndTheLastPictureIsHeld) {
  write_text(dir() + "fence.voq", fence());
  struct Case {
    const char* out;
    const char* codec;
    std::vector<std::string> extra;
    double hold, frame;
  };
  const Case cases[] = {
      {"fence.webm", "vp9", {}, 2, kVideoFrame},
      {"fence.mp4", "h264", {"--hold", "0.5"}, 0.5, kVideoFrame},
      {"fence.gif", "gif", {"--hold", "3"}, 3, 0.1},
      {"fence-12.webm", "vp9", {"--fps", "12", "--size", "640x480"}, 2, 1.0 / 12},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"record", "fence.voq", "-o", c.out, "--baud", "2400"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const testrun::Result r = voqtool(args);
    ASSERT_EQ(r.status, 0) << c.out << ": " << r.err;
    const Media m = probe(dir() + c.out, {5.0, 11.0 + c.hold - 1});
    ASSERT_TRUE(m.ok) << c.out;
    EXPECT_EQ(m.video_codec, c.codec) << c.out;
    EXPECT_NEAR(m.duration, 10 + c.hold, c.frame + 0.02) << c.out;
    ASSERT_EQ(m.at.size(), 2u) << c.out;
    // At 5 s half the file has arrived: about half the lines; at the end all of them.
    EXPECT_NEAR(bright_runs(m.at[0]), kFenceLines / 2, 6) << c.out;
    EXPECT_EQ(bright_runs(m.at[1]), kFenceLines) << c.out;
    EXPECT_EQ(bright_runs(m.last), kFenceLines) << c.out;
  }
}

// The names of an MP4 file's top-level boxes, in order.
std::vector<std::string> mp4_boxes(const std::string& path) {
  const std::string f = testrun::slurp(path);
  std::vector<std::string> names;
  for (size_t at = 0; at + 8 <= f.size();) {
    const uint64_t size = uint64_t(uint8_t(f[at])) << 24 | uint64_t(uint8_t(f[at + 1])) << 16 |
                          uint64_t(uint8_t(f[at + 2])) << 8 | uint8_t(f[at + 3]);
    names.push_back(f.substr(at + 4, 4));
    if (size < 8) break;
    at += size;
  }
  return names;
}

TEST(Record, AVideoIsTheWindowsPictureAtItsSize) {
  write_text(dir() + "bar.voq", "I#C>1,15:B>0,0,319,174:\r\n");
  struct Case {
    const char* size;
    int w, h;
  };
  for (const Case c : {Case{"", 960, 720}, Case{"1280x720", 1280, 720}, Case{"320x240", 320, 240}}) {
    std::vector<std::string> args = {"record", "bar.voq", "-o", "bar.mp4", "--hold", "0.2"};
    if (*c.size) args.insert(args.end(), {"--size", c.size});
    ASSERT_EQ(voqtool(args).status, 0) << c.size;
    // The index comes before the data, so that a player can start on a file still arriving.
    const std::vector<std::string> boxes = mp4_boxes(dir() + "bar.mp4");
    const auto moov = std::find(boxes.begin(), boxes.end(), "moov"), mdat = std::find(boxes.begin(), boxes.end(), "mdat");
    EXPECT_TRUE(moov < mdat && mdat != boxes.end()) << c.size;
    const Media m = probe(dir() + "bar.mp4");
    ASSERT_EQ(m.last.w, c.w) << c.size;
    ASSERT_EQ(m.last.h, c.h) << c.size;
    // The 4:3 picture is centred: a wider frame has black bars left and right. The bar
    // fills the picture's top left quarter.
    const int pw = c.h * 4 / 3, left = (c.w - pw) / 2;
    auto level = [&](int x, int y) { return m.last.pixel(x, y) >> 8 & 255; };
    EXPECT_GT(level(left + pw / 4, c.h / 4), 200) << c.size;
    EXPECT_LT(level(left + pw * 3 / 4, c.h * 3 / 4), 40) << c.size;
    if (left > 8) {
      EXPECT_LT(level(left / 2, c.h / 4), 40) << c.size;
    }
  }
}

TEST(Record, AStillPictureCostsNoFrames) {
  // A minute of hold after a picture drawn at once: the video still lasts the minute, with
  // hardly a frame in it.
  write_text(dir() + "still.voq", "I#C>1,14:B>100,100,300,200:\r\n");
  for (const char* out : {"still.webm", "still.mp4", "still.gif"}) {
    const testrun::Result r = voqtool({"record", "still.voq", "-o", out, "--hold", "60"});
    ASSERT_EQ(r.status, 0) << out << ": " << r.err;
    const Media m = probe(dir() + out);
    EXPECT_NEAR(m.duration, 60, 0.15) << out;
    EXPECT_LT(m.frames, 10) << out;
  }
}

// About three seconds of melody at 96 ticks a second: eight notes on one voice.
fixtures::Bytes melody() {
  fixtures::Song song;
  song.events = {0, 0xC0, 1};
  for (uint8_t key : {60, 62, 64, 65, 67, 69, 71, 72}) {
    const std::vector<uint8_t> on = {0, 0x90, key, 110, 30, 0x80, key, 0};
    song.events.insert(song.events.end(), on.begin(), on.end());
  }
  song.events.insert(song.events.end(), {0, 0xFC});
  return fixtures::song_bytes(song);
}

TEST(Record, TheSoundIsWhatWavCapturesInStepWithThePicture) {
  fixtures::write_file(dir() + "SONG.MUS", melody());
  fixtures::write_file(dir() + "BANK.SND", fixtures::bank_bytes({"one", "two"}, {fixtures::timbre(3), fixtures::timbre(5)}));
  ASSERT_EQ(voqtool({"convert", "SONG.MUS", "BANK.SND", "-o", "SONG.VOQ"}).status, 0);
  ASSERT_EQ(voqtool({"wav", "SONG.VOQ", "-o", "song.wav"}).status, 0);
  const Media wav = probe(dir() + "song.wav");
  ASSERT_GT(wav.sound.size(), 48000u);
  for (const char* out : {"song.webm", "song.mp4"}) {
    const testrun::Result r = voqtool({"record", "SONG.VOQ", "-o", out});
    ASSERT_EQ(r.status, 0) << out << ": " << r.err;
    const Media m = probe(dir() + out);
    ASSERT_FALSE(m.sound.empty()) << out;
    EXPECT_EQ(m.audio_codec, std::string(out).ends_with("webm") ? "opus" : "aac");
    // The best match lies within one frame of no shift at all, and it is close.
    const long frame = static_cast<long>(48000 * kVideoFrame);
    double best = -1;
    long best_lag = 0;
    for (long lag = -frame * 2; lag <= frame * 2; lag += 8) {
      const double c = media_probe::correlation(m.sound, wav.sound, lag);
      if (c > best) best = c, best_lag = lag;
    }
    for (long lag = best_lag - 8; lag <= best_lag + 8; ++lag) {
      const double c = media_probe::correlation(m.sound, wav.sound, lag);
      if (c > best) best = c, best_lag = lag;
    }
    EXPECT_GE(best, 0.95) << out;
    EXPECT_LE(std::abs(best_lag), frame) << out;
    // The video lasts as long as the sound: its hold begins where the replay ended, and the
    // music goes on past it.
    EXPECT_NEAR(m.duration, static_cast<double>(wav.sound.size()) / 48000, 0.1) << out;
  }
}

bool no_temporary_files() {
  DIR* d = opendir(dir().c_str());
  bool none = true;
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n.size() > 1 && n[0] == '.' && n.back() == '~') none = false;
  }
  closedir(d);
  return none;
}

struct BadCase {
  const char* what;
  std::vector<std::string> args;
  int status;
  std::string err;  // the whole of standard error, or its beginning for a usage error
  long size_limit = -1;
  bool unprivileged = false;  // run as an ordinary user, for whom permissions count
};

TEST(Record, BadInputsAndOutputsAreAnsweredAndNoFileIsHarmed) {
  write_text(dir() + "in.voq", "I#C>1,4:L>0,0,639,349:");
  mkdir((dir() + "d.voq").c_str(), 0755);
  mkdir((dir() + "dir.webm").c_str(), 0755);
  mkdir((dir() + "ro").c_str(), 0555);
  testrun::give_to_unprivileged(dir(), {"ro"});
  const std::string old = "an old file that must stay";
  const BadCase cases[] = {
      {"unknown extension", {"record", "in.voq", "-o", "old.avi"}, 2,
       "voqtool record: cannot write old.avi: the name must end in .webm, .mp4 or .gif\n"},
      {"no extension", {"record", "in.voq", "-o", "old"}, 2,
       "voqtool record: cannot write old: the name must end in .webm, .mp4 or .gif\n"},
      {"missing input", {"record", "none.voq", "-o", "old.webm"}, 1,
       "voqtool record: cannot read none.voq: No such file or directory\n"},
      {"directory input", {"record", "d.voq", "-o", "old.webm"}, 1,
       "voqtool record: cannot read d.voq: Is a directory\n"},
      {"no such folder", {"record", "in.voq", "-o", "none/x.webm"}, 1,
       "voqtool record: cannot write none/x.webm: No such file or directory\n"},
      {"a directory as output", {"record", "in.voq", "-o", "dir.webm"}, 1,
       "voqtool record: cannot write dir.webm: Is a directory\n"},
      {"disk full", {"record", "in.voq", "-o", "old.webm"}, 1, "voqtool record: cannot write old.webm: File too large\n",
       2000},
      {"disk full, gif", {"record", "in.voq", "-o", "old.gif"}, 1, "voqtool record: cannot write old.gif: File too large\n",
       200},
      {"read-only folder", {"record", "in.voq", "-o", "ro/x.mp4"}, 1,
       "voqtool record: cannot write ro/x.mp4: Permission denied\n", -1, true},
      {"odd size", {"record", "in.voq", "-o", "old.webm", "--size", "641x480"}, 2, "usage: voqtool record"},
      {"size without height", {"record", "in.voq", "-o", "old.webm", "--size", "640"}, 2, "usage: voqtool record"},
      {"no frames", {"record", "in.voq", "-o", "old.webm", "--fps", "0"}, 2, "usage: voqtool record"},
      {"too many frames", {"record", "in.voq", "-o", "old.webm", "--fps", "121"}, 2, "usage: voqtool record"},
      {"negative hold", {"record", "in.voq", "-o", "old.webm", "--hold", "-1"}, 2, "usage: voqtool record"},
      {"bad line speed", {"record", "in.voq", "-o", "old.webm", "--baud", "fast"}, 2, "usage: voqtool record"},
      {"gif with a size", {"record", "in.voq", "-o", "old.gif", "--size", "960x720"}, 2,
       "voqtool record: a GIF has the mode's own pixels; --size is for .webm and .mp4\n"},
      {"gif too fast", {"record", "in.voq", "-o", "old.gif", "--fps", "60"}, 2,
       "voqtool record: a GIF takes at most 50 frames a second\n"},
  };
  for (const BadCase& c : cases) {
    for (const char* name : {"old.webm", "old.gif", "old.avi", "old"}) write_text(dir() + name, old);
    testrun::Options opt;
    opt.file_size_limit = c.size_limit;
    opt.unprivileged = c.unprivileged;
    const testrun::Result r = voqtool(c.args, opt);
    EXPECT_EQ(r.status, c.status) << c.what;
    if (c.err.rfind("usage:", 0) == 0) {
      EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << c.what << ": " << r.err;
    } else {
      EXPECT_EQ(r.err, c.err) << c.what;
    }
    for (const char* name : {"old.webm", "old.gif", "old.avi", "old"})
      EXPECT_EQ(testrun::slurp(dir() + name), old) << c.what << ": " << name;
    EXPECT_TRUE(no_temporary_files()) << c.what;
  }
  // The input itself is never the output, however it is spelled.
  write_text(dir() + "pic.gif", "GIF89a");
  const testrun::Result same = voqtool({"record", "./pic.gif", "-o", "pic.gif"});
  EXPECT_EQ(same.status, 1);
  EXPECT_EQ(same.err, "voqtool record: cannot write pic.gif: it is the input file\n");
  EXPECT_EQ(testrun::slurp(dir() + "pic.gif"), "GIF89a");
}

TEST(Record, AFileThatNeverEndsStopsAtTheLimitAndIsWritten) {
  // 9,999 passes of a 10 ms tone with a dot drawn each pass.
  write_text(dir() + "loop.voq", "I#&>0,9999,1,0,n,4,0,440,10,1:");
  const testrun::Result r = voqtool({"record", "loop.voq", "-o", "loop.webm", "--max-seconds", "3"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "voqtool record: stopped at the limit of 3 s of virtual time\n");
  const Media m = probe(dir() + "loop.webm");
  EXPECT_NEAR(m.duration, 3.0, 0.1);
  // The tone sounds to the end.
  ASSERT_GT(m.sound.size(), 48000u * 2);
  double power = 0;
  for (size_t i = m.sound.size() - 24000; i < m.sound.size() - 4800; ++i) power += double(m.sound[i]) * m.sound[i];
  EXPECT_GT(power / 19200, 0.001);
}

TEST(Record, ASignalEndsTheRecordingAndLeavesTheOldFile) {
  // Long at 300 bits a second: the recording is still running when the signal comes.
  std::string big;
  while (big.size() < 30000) big += "I#C>1," + std::to_string(big.size() % 15 + 1) + ":B>10,10,600,300:\r\n";
  write_text(dir() + "big.voq", big);
  write_text(dir() + "kept.webm", "the old recording");
  testrun::Options opt;
  opt.signal = SIGTERM;
  opt.signal_after_ms = 1500;
  const testrun::Result r =
      voqtool({"record", "big.voq", "-o", "kept.webm", "--baud", "300", "--max-seconds", "5000"}, opt);
  EXPECT_EQ(r.status, 128 + SIGTERM);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "voqtool record: interrupted; kept.webm is not written\n");
  EXPECT_EQ(testrun::slurp(dir() + "kept.webm"), "the old recording");
  EXPECT_TRUE(no_temporary_files());
}

// What a program writes on a terminal: run with a pseudo-terminal as its standard error (and
// output), in the test's folder.
std::string on_a_terminal(const std::vector<std::string>& args) {
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  if (child == 0) {
    if (chdir(dir().c_str()) != 0) _exit(120);
    std::vector<char*> argv = {const_cast<char*>(VOQTOOL)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(VOQTOOL, argv.data());
    _exit(122);
  }
  std::string seen;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the program has ended
    seen.append(buf, static_cast<size_t>(n));
  }
  close(master);
  waitpid(child, nullptr, 0);
  return seen;
}

TEST(Record, AProgressLineOnATerminalOnly) {
  write_text(dir() + "fence.voq", fence());
  const std::string seen = on_a_terminal({"record", "fence.voq", "-o", "tty.gif", "--baud", "2400"});
  // The line is drawn over itself and cleared before the closing line.
  EXPECT_NE(seen.find("\r\033[Krecord: "), std::string::npos) << seen;
  EXPECT_NE(seen.find(" of 2400 bytes read, "), std::string::npos) << seen;
  EXPECT_NE(seen.find(" s encoded, "), std::string::npos) << seen;
  EXPECT_NE(seen.find("\r\033[Ktty.gif: 12.10 s, "), std::string::npos) << seen;
  // Elsewhere standard error stays empty and standard output has the closing line alone.
  const testrun::Result r = voqtool({"record", "fence.voq", "-o", "tty.gif", "--baud", "2400"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("tty.gif: 12.10 s, ", 0), 0u) << r.out;
}

TEST(Record, HelpNamesEveryOptionAndItsDefault) {
  const testrun::Result r = voqtool({"record", "--help"});
  ASSERT_EQ(r.status, 0);
  for (const char* option : {"-o OUT", "--baud N", "--fps N", "--size WxH", "--hold S", "--keys STRING", "--max-seconds S"}) {
    const size_t at = r.out.find(std::string("  ") + option);
    ASSERT_NE(at, std::string::npos) << option;
    // Each option's paragraph says its default.
    const size_t next = r.out.find("\n  -", at + 1);
    EXPECT_NE(r.out.substr(at, next - at).find("Default:"), std::string::npos) << option;
  }
}

}  // namespace
