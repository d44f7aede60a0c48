// fmconv run from a terminal (a pseudo-terminal here): Esc stops the song, an arrow key does
// not, and the prompt's answer is one key, not echoed.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "fixtures.h"

namespace {

using namespace fixtures;
using Clock = std::chrono::steady_clock;

// Reads what the program wrote to the terminal for up to `ms` milliseconds, or until `until`
// has appeared in `out`.
void read_terminal(int fd, std::string& out, int ms, const std::string& until = "") {
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    if (!until.empty() && out.find(until) != std::string::npos) return;
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buf[512];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return;
    out.append(buf, static_cast<size_t>(n));
  }
}

TEST(Terminal, EscStopsTheSongAndTheAnswerIsOneKeyWithoutEcho) {
  Scratch s;
  // 20 moments a quarter of a second apart (96 ticks a second).
  Song song;
  song.events = {0, 0x90, 60, 100};
  for (int i = 0; i < 20; i++) song.events.insert(song.events.end(), {24, 0x90, static_cast<uint8_t>(60 + i % 5), 100});
  song.events.insert(song.events.end(), {1, 0xFC});
  write_file(s.path("SONG.MUS"), song_bytes(song));
  write_file(s.path("BANK.SND"), bank_bytes({"A"}, {timbre(0)}));

  int fd = -1;
  pid_t pid = forkpty(&fd, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(s.dir.c_str()) != 0) _exit(100);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    execl(FMCONV_PATH, "fmconv", "SONG.MUS", "BANK.SND", static_cast<char*>(nullptr));
    _exit(101);
  }
  std::string out;
  // A minute at the most for the song to begin (a sanitizer build on a busy machine starts
  // slowly); the keys below are timed from there.
  read_terminal(fd, out, 60000, "Press ESC key to stop");
  ASSERT_NE(out.find("Press ESC key to stop"), std::string::npos) << out;
  // An arrow key arrives as Esc '[' 'A': it is not Esc.
  read_terminal(fd, out, 600);
  ASSERT_EQ(write(fd, "\x1b[A", 3), 3);
  read_terminal(fd, out, 900);
  ASSERT_EQ(write(fd, "\x1b", 1), 1);
  read_terminal(fd, out, 5000, "Load & Play ?");
  ASSERT_NE(out.find("Load & Play ?"), std::string::npos) << out;
  size_t prompt_end = out.size();
  ASSERT_EQ(write(fd, "0", 1), 1);
  read_terminal(fd, out, 3000);
  int status = 0;
  waitpid(pid, &status, 0);
  close(fd);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Nothing but the line end after the prompt: the key was not echoed.
  EXPECT_EQ(out.find('0', prompt_end), std::string::npos) << out.substr(prompt_end);

  Voq voq = parse_voq(read_file(s.path("SONG.VOQ")));
  ASSERT_TRUE(voq.ok);
  EXPECT_EQ(voq.mode, 0);
  // Stopped by Esc (no end record) after about 1.5 s, not by the arrow at 0.6 s.
  size_t moments = 0;
  for (const Record& r : voq.records) {
    EXPECT_FALSE(r.reg == 255 && r.value == 0);
    if (r.reg == 255 && r.value == 24) moments++;
  }
  EXPECT_GE(moments, 4u);
  EXPECT_LT(moments, 20u);
}

}  // namespace
