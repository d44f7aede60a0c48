// fmconv stopped part way, by Ctrl-C at its terminal (SIGINT), a kill (SIGTERM) or a hang-up
// (SIGHUP), from a terminal (a pseudo-terminal here) or with its input a pipe while it plays
// on the audio device: it ends at once with 128 + the signal's number, the song stopped, and an
// old output file stays byte for byte, with nothing left beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include "fixtures.h"

namespace {

using namespace fixtures;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Reads what the program writes for up to `ms` milliseconds, or until `until` has appeared.
void read_output(int fd, std::string& out, int ms, const std::string& until = "") {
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

// A song of 40 moments a quarter of a second apart: ten seconds.
Bytes ten_second_song() {
  Song song;
  song.events = {0, 0x90, 60, 100};
  for (int i = 0; i < 40; i++) song.events.insert(song.events.end(), {24, 0x90, static_cast<uint8_t>(60 + i % 5), 100});
  song.events.insert(song.events.end(), {1, 0xFC});
  return song_bytes(song);
}

struct Stopped {
  int status = -1;
  std::string out;
  bool ready = false;
};

// Starts fmconv in dir, waits until `ready` has been written (a minute at the most: a sanitizer
// build on a busy machine starts slowly), sends the signal, and waits for the end (at most a
// few seconds). `ready` is false when the text never came and no signal was sent.
Stopped interrupt(const std::string& dir, bool terminal, int sig, const std::string& ready) {
  int fd = -1, in_pipe[2] = {-1, -1};
  pid_t pid;
  if (terminal) {
    pid = forkpty(&fd, nullptr, nullptr, nullptr);
  } else {
    int out_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) return {};
    pid = fork();
    if (pid == 0) {
      dup2(in_pipe[0], 0);
      dup2(out_pipe[1], 1);
      dup2(out_pipe[1], 2);
      close(in_pipe[1]);
      close(out_pipe[0]);
    } else {
      close(in_pipe[0]);
      close(out_pipe[1]);
      fd = out_pipe[0];
    }
  }
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(100);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    execl(FMCONV_PATH, "fmconv", "SONG.MUS", "BANK.SND", static_cast<char*>(nullptr));
    _exit(101);
  }
  Stopped run;
  read_output(fd, run.out, 60000, ready);
  run.ready = run.out.find(ready) != std::string::npos;
  read_output(fd, run.out, 300);
  kill(pid, run.ready ? sig : SIGKILL);
  auto deadline = Clock::now() + std::chrono::seconds(5);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    read_output(fd, run.out, 20);
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
  }
  read_output(fd, run.out, 50);
  close(fd);
  if (in_pipe[1] >= 0) close(in_pipe[1]);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::set<std::string> names(const std::string& dir) {
  std::set<std::string> s;
  for (const auto& e : fs::directory_iterator(dir)) s.insert(e.path().filename().string());
  return s;
}

TEST(Interrupted, TheOldOutputStaysByteForByte) {
  struct Case {
    bool terminal;
    int sig;
    const char* when;  // what the program has written when the signal comes
  };
  const Case cases[] = {
      {true, SIGINT, "Press ESC key to stop"},    {true, SIGTERM, "Press ESC key to stop"},
      {false, SIGINT, "Press ESC key to stop"},   {false, SIGTERM, "Press ESC key to stop"},
      {false, SIGHUP, "Press ESC key to stop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.terminal ? "terminal, " : "pipe, ") + strsignal(c.sig));
    Scratch s;
    write_file(s.path("SONG.MUS"), ten_second_song());
    write_file(s.path("BANK.SND"), bank_bytes({"A"}, {timbre(0)}));
    const Bytes old_output = {'I', '#', 'o', 'l', 'd', '\r', '\n', 0, 255};
    write_file(s.path("SONG.VOQ"), old_output);
    Stopped run = interrupt(s.dir, c.terminal, c.sig, c.when);
    ASSERT_TRUE(run.ready) << run.out;
    EXPECT_EQ(run.status, 128 + c.sig) << run.out;
    // Stopped mid-song: the song had begun, and its end (the prompt that follows it) never came.
    EXPECT_NE(run.out.find("Measure"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Load & Play"), std::string::npos) << run.out;
    EXPECT_EQ(read_file(s.path("SONG.VOQ")), old_output);
    EXPECT_EQ(names(s.dir), (std::set<std::string>{"SONG.MUS", "BANK.SND", "SONG.VOQ"}));
  }
}

// Ctrl-C at the prompt, after the song: nothing is written either.
TEST(Interrupted, AtThePromptNothingIsWritten) {
  Scratch s;
  Song song;
  song.events = {0, 0x90, 60, 100, 4, 0xFC};
  write_file(s.path("SONG.MUS"), song_bytes(song));
  write_file(s.path("BANK.SND"), bank_bytes({"A"}, {timbre(0)}));
  Stopped run = interrupt(s.dir, true, SIGINT, "Load & Play ?");
  ASSERT_TRUE(run.ready) << run.out;
  EXPECT_EQ(run.status, 130) << run.out;
  EXPECT_EQ(names(s.dir), (std::set<std::string>{"SONG.MUS", "BANK.SND"}));
}

}  // namespace
