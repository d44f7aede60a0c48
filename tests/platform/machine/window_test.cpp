// Real windows on a virtual X server (Xvfb), driven with xdotool: every way out of voqtool view
// and demo ends cleanly with its status (a key, a window destroyed from outside, the X server
// gone, a signal, no display at all), the window's size, and what a polling program sees of
// clicks and of the driver's reset. Skipped when Xvfb or xdotool is not installed.
//
// The binary is also its own probe program: `window_tests --probe MODE` opens a window and
// polls the mouse as a program does (see probe_main).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/machine/dos.h"
#include "platform/machine/machine.h"
#include "platform/machine/mouse_driver.h"
#include "tests/temp_folder.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

bool on_path(const char* program) {
  std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// A child process with its standard output and error each in a file.
struct Child {
  pid_t pid = -1;
  std::string out_path, err_path;
};

// Starts argv with the environment changed by env ("NAME=value" sets, "NAME" removes), and
// with SIGINT and SIGQUIT at their defaults (a shell's background job has them ignored).
Child spawn(const std::vector<std::string>& argv, std::vector<std::string> env, const std::string& name) {
  // Under AddressSanitizer: the window libraries (D-Bus, the GL driver) keep allocations until
  // exit, which are no leak of ours.
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
  Child c;
  static const TempFolder folder("window_tests");
  const std::string base = (folder.path / name).string();
  c.out_path = base + ".out";
  c.err_path = base + ".err";
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) envs.push_back(*e);
  for (const std::string& change : env) {
    std::string key = change.substr(0, change.find('='));
    std::erase_if(envs, [&](const std::string& e) { return e.compare(0, key.size() + 1, key + "=") == 0; });
    if (change.find('=') != std::string::npos) envs.push_back(change);
  }
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, c.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, c.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  if (posix_spawnp(&c.pid, args[0], &files, &attr, args.data(), envp.data()) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  return c;
}

std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// How a child ended: "exit N", "signal N", or "running" when it had not ended in time (it is
// then killed).
// The limits are generous: a loaded machine or a sanitizer build only makes a run slower.
std::string wait_for(Child& c, std::chrono::milliseconds limit = 60000ms) {
  auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    pid_t r = waitpid(c.pid, &status, WNOHANG);
    if (r == c.pid) break;
    if (std::chrono::steady_clock::now() > end) {
      // Where its threads wait, for the failure's message.
      std::string where;
      std::string cmd = "for t in /proc/" + std::to_string(c.pid) + "/task/*; do echo \"$(cat $t/comm) $(cat $t/wchan) $(awk '{print $3}' $t/stat)\"; done";
      if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, f)) where += buf;
        pclose(f);
      }
      kill(c.pid, SIGKILL);
      waitpid(c.pid, &status, 0);
      return "running\n" + where;
    }
    std::this_thread::sleep_for(10ms);
  }
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  return "signal " + std::to_string(WTERMSIG(status));
}

// Whether the child has not ended yet (without collecting it).
bool still_running(const Child& c) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(c.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// Waits until the child's standard output holds a line; false when it ends or takes too long.
bool wait_for_output(const Child& c, const std::string& line, std::chrono::milliseconds limit = 60000ms) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (read_file(c.out_path).find(line) != std::string::npos) return true;
    if (waitpid(c.pid, nullptr, WNOHANG) == c.pid) return false;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// The nanoseconds the threads of a process have run or waited to run, all told.
uint64_t demand(pid_t pid) {
  uint64_t total = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream f(task.path() / "schedstat");
    uint64_t run = 0, wait = 0;
    if (f >> run >> wait) total += run + wait;
  }
  return total;
}

// Waits until the processes rest: in two spans of 100 ms in a row their threads ran or waited
// to run for under half of the span, as a program waiting for input does (one still starting
// or drawing, or kept from the processor by a busy machine, runs or waits the whole span). A
// program at work all along (the demo's replay) never rests: then after 3 s.
void settle(const std::vector<pid_t>& pids) {
  auto all = [&] {
    uint64_t sum = 0;
    for (pid_t p : pids) sum += demand(p);
    return sum;
  };
  const auto end = std::chrono::steady_clock::now() + 3s;
  uint64_t before = all();
  for (int quiet = 0; quiet < 2 && std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(100ms);
    const uint64_t now = all();
    quiet = now - before < 50'000'000 ? quiet + 1 : 0;
    before = now;
  }
}

// A virtual X server of its own for each test.
class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    start_server();
  }
  // Starts the virtual X server (again, after kill_server).
  void start_server() {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string fd = std::to_string(fds[1]);
    // -noreset: the server would start again, refusing connections meanwhile, each time its
    // last client leaves.
    xvfb_ = spawn({"Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"}, {},
                  "xvfb");
    close(fds[1]);
    ASSERT_GT(xvfb_.pid, 0);
    std::string number;
    struct pollfd p = {fds[0], POLLIN, 0};
    char ch;
    while (poll(&p, 1, 30000) > 0 && read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display_ = ":" + number;
    // Ready when it answers.
    bool answers = false;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!answers && std::chrono::steady_clock::now() < end) {
      answers = !xdotool("getdisplaygeometry").empty();
      if (!answers) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(answers) << "Xvfb does not answer on " << display_;
  }
  void TearDown() override {
    for (const Child& c : started_) {
      std::remove(c.out_path.c_str());
      std::remove(c.err_path.c_str());
    }
    if (xvfb_.pid > 0 && waitpid(xvfb_.pid, nullptr, WNOHANG) == 0) {
      kill(xvfb_.pid, SIGTERM);
      waitpid(xvfb_.pid, nullptr, 0);
    }
    std::remove(xvfb_.out_path.c_str());
    std::remove(xvfb_.err_path.c_str());
  }

  Child start(const std::vector<std::string>& argv, const std::string& name) {
    started_.push_back(spawn(argv, {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER"}, name));
    return started_.back();
  }
  // Runs xdotool on this display; its standard output.
  std::string xdotool(const std::string& args) {
    std::string cmd = "DISPLAY=" + display_ + " xdotool " + args + " 2>/dev/null";
    std::string out;
    if (FILE* f = popen(cmd.c_str(), "r")) {
      char buf[256];
      while (std::fgets(buf, sizeof buf, f)) out += buf;
      pclose(f);
    }
    return out;
  }
  // The child's window, once it is shown ("" when it never is).
  std::string window_of(const Child& c) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
      std::string w = xdotool("search --onlyvisible --pid " + std::to_string(c.pid));
      if (!w.empty()) return w.substr(0, w.find('\n'));
      if (!still_running(c)) break;
      std::this_thread::sleep_for(50ms);
    }
    return "";
  }
  void kill_server() {
    kill(xvfb_.pid, SIGKILL);
    waitpid(xvfb_.pid, nullptr, 0);
    xvfb_.pid = -1;
  }

  Child xvfb_;
  std::string display_;
  std::vector<Child> started_;  // their output files are removed at the end
};

const std::string kVoqtool = VOQTOOL_PATH;

// This program, to start as a probe.
std::string self_path() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}
const std::string kPicture = std::string(SOURCE_DIR) + "/fuzz/corpus/shapes.voq";

// How the window is left, and what the program must say and end with.
struct WayOut {
  const char* name;
  bool demo;            // voqtool demo, else voqtool view
  const char* action;   // key, destroy, server, or a signal's name
  const char* status;
  const char* said;     // a part of standard error ("" for nothing at all)
};

void PrintTo(const WayOut& w, std::ostream* os) { *os << w.name; }

class WaysOut : public RealWindow, public ::testing::WithParamInterface<WayOut> {};

TEST_P(WaysOut, EndCleanlyWithTheirStatus) {
  const WayOut& w = GetParam();
  Child c = w.demo ? start({kVoqtool, "demo"}, w.name) : start({kVoqtool, "view", kPicture}, w.name);
  ASSERT_GT(c.pid, 0);
  std::string win = window_of(c);
  ASSERT_FALSE(win.empty()) << read_file(c.err_path);
  // The picture drawn, the program waiting for a key (or at work on the demo's replay).
  std::this_thread::sleep_for(300ms);
  settle({c.pid, xvfb_.pid});
  std::string action = w.action;
  if (action == "key") {
    // A key typed while the replay still runs is taken by it: typed again until one ends the wait.
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (still_running(c) && std::chrono::steady_clock::now() < end) {
      xdotool("windowfocus --sync " + win + " key x");
      std::this_thread::sleep_for(200ms);
    }
  }
  else if (action == "destroy") xdotool("windowclose " + win);
  else if (action == "server") kill_server();
  else kill(c.pid, action == "INT" ? SIGINT : action == "TERM" ? SIGTERM : SIGHUP);
  EXPECT_EQ(wait_for(c), w.status);
  std::string err = read_file(c.err_path);
  if (*w.said) EXPECT_NE(err.find(w.said), std::string::npos) << err;
  else EXPECT_EQ(err, "");
}

INSTANTIATE_TEST_SUITE_P(
    ViewAndDemo, WaysOut,
    ::testing::Values(WayOut{"ViewKey", false, "key", "exit 0", ""}, WayOut{"DemoKey", true, "key", "exit 0", ""},
                      WayOut{"ViewWindowDestroyed", false, "destroy", "exit 1", "the window is gone"},
                      WayOut{"DemoWindowDestroyed", true, "destroy", "exit 1", "the window is gone"},
                      WayOut{"ViewServerGone", false, "server", "exit 1", "the window is gone"},
                      WayOut{"ViewSigint", false, "INT", "exit 130", ""},
                      WayOut{"ViewSigterm", false, "TERM", "exit 143", ""},
                      WayOut{"ViewSighup", false, "HUP", "exit 129", ""},
                      WayOut{"DemoSigterm", true, "TERM", "exit 143", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A signal and the display going away at once, as at a logout: the program ends (by the
// signal's close, or by the lost display if it sees that first) while closing its window,
// neither crashing nor spinning inside Xlib on the broken connection.
TEST_F(RealWindow, ASignalWithTheDisplayGoingAwayEndsTheProgram) {
  for (int round = 0; round < 4; ++round) {
    if (round > 0) start_server();
    Child c = start({kVoqtool, "view", kPicture}, "logout");
    ASSERT_GT(c.pid, 0);
    ASSERT_FALSE(window_of(c).empty()) << read_file(c.err_path);
    std::this_thread::sleep_for(300ms);
    kill(c.pid, SIGTERM);
    kill_server();
    const std::string how = wait_for(c, 20000ms);
    EXPECT_TRUE(how == "exit 143" || how == "exit 1") << "round " << round << ": " << how << "\n" << read_file(c.err_path);
  }
}

TEST(NoDisplay, OneLineAndStatus1) {
  for (const char* display : {"", ":97"}) {
    std::vector<std::string> env = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"};
    env.push_back(*display ? std::string("DISPLAY=") + display : std::string("DISPLAY"));
    Child c = spawn({kVoqtool, "view", kPicture}, env, "nodisplay");
    ASSERT_GT(c.pid, 0);
    EXPECT_EQ(wait_for(c), "exit 1") << display;
    std::string err = read_file(c.err_path);
    EXPECT_EQ(err.rfind("cannot open a window: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    std::remove(c.out_path.c_str());
    std::remove(c.err_path.c_str());
  }
}

TEST_F(RealWindow, OpensAtTheLargestWholeMultipleThatFits) {
  Child c = start({kVoqtool, "demo"}, "size");
  std::string win = window_of(c);
  ASSERT_FALSE(win.empty()) << read_file(c.err_path);
  // 1280x1024 takes 2 x 640x480 with room for a title bar.
  EXPECT_NE(xdotool("getwindowgeometry " + win).find("Geometry: 1280x960"), std::string::npos);
  kill(c.pid, SIGTERM);
  EXPECT_EQ(wait_for(c), "exit 143");
}

TEST_F(RealWindow, APollingProgramSeesEveryClick) {
  Child c = start({self_path(), "--probe", "clicks"}, "clicks");
  ASSERT_TRUE(wait_for_output(c, "ready")) << read_file(c.err_path);
  std::string win = window_of(c);
  ASSERT_FALSE(win.empty()) << read_file(c.err_path);
  // SDL drops a click that comes within a few milliseconds of the window getting the focus:
  // the probe counts from a key, which comes after the focus.
  xdotool("windowfocus --sync " + win + " mousemove --window " + win + " 300 200 key s");
  ASSERT_TRUE(wait_for_output(c, "counting"));
  // Each click is a press and its release at once; the next comes when the probe has told the
  // one before, so that how soon a busy machine lets the probe run does not matter (a second
  // click before the program reads the buttons again may rightly hide the first).
  for (int n = 1; n <= 20; ++n) {
    xdotool("click 1");
    ASSERT_TRUE(wait_for_output(c, "click " + std::to_string(n) + "\n")) << read_file(c.out_path);
  }
  xdotool("windowfocus --sync " + win + " key x");
  EXPECT_EQ(wait_for(c), "exit 0");
  EXPECT_NE(read_file(c.out_path).find("clicks 20"), std::string::npos) << read_file(c.out_path);
}

TEST_F(RealWindow, TheDriversResetPutsThePointerInTheMiddle) {
  Child c = start({self_path(), "--probe", "reset"}, "reset");
  std::string win = window_of(c);
  ASSERT_FALSE(win.empty()) << read_file(c.err_path);
  xdotool("mousemove --window " + win + " 10 10");
  xdotool("windowfocus --sync " + win + " key r");  // the probe resets the driver
  ASSERT_TRUE(wait_for_output(c, "reset done")) << read_file(c.err_path);
  // The window's middle on the screen, against where the pointer is, once the pointer has
  // moved (the host moves it on its own thread).
  std::string geometry, where;
  auto value = [](const std::string& shell, const char* key) {
    size_t at = shell.find(std::string(key) + "=");
    return at == std::string::npos ? -1 : std::atoi(shell.c_str() + at + std::strlen(key) + 1);
  };
  auto in_the_middle = [&] {
    geometry = xdotool("getwindowgeometry --shell " + win);
    where = xdotool("getmouselocation --shell");
    return std::abs(value(where, "X") - (value(geometry, "X") + value(geometry, "WIDTH") / 2)) <= 2 &&
           std::abs(value(where, "Y") - (value(geometry, "Y") + value(geometry, "HEIGHT") / 2)) <= 2;
  };
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (!in_the_middle() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(in_the_middle()) << geometry << where;
  xdotool("windowfocus --sync " + win + " key x");
  EXPECT_EQ(wait_for(c), "exit 0");
}

// ---- The probe program ----


// clicks: from an 's' on, counts the presses a loop of state reads (function 3) sees, telling
// each, until another key comes.
// reset: resets the driver when 'r' is typed, until another key comes.
int probe_main(const std::string& mode) {
  pc::MachineConfig config;
  config.time = pc::TimeMode::Real;
  config.backend = pc::Backend::Window;
  pc::machine_reset(config);
  int driver = pc::VGA, graphics_mode = pc::VGAHI;
  pc::initgraph(&driver, &graphics_mode, "");
  pc::MouseRegs r;
  r.ax = 0;
  pc::int33(r);
  r.ax = 1;
  pc::int33(r);
  std::printf("ready\n");
  std::fflush(stdout);
  int clicks = 0, last = 0;
  bool counting = false;
  for (;;) {
    r.ax = 3;
    pc::int33(r);
    if ((r.bx & 1) && !(last & 1)) {
      ++clicks;
      if (counting) {
        std::printf("click %d\n", clicks);
        std::fflush(stdout);
      }
    }
    last = r.bx;
    if (!pc::kbhit()) continue;
    int key = pc::getch();
    if (mode == "clicks" && key == 's') {
      clicks = 0;
      counting = true;
      std::printf("counting\n");
      std::fflush(stdout);
      continue;
    }
    if (mode == "reset" && key == 'r') {
      r.ax = 0;
      pc::int33(r);
      std::printf("reset done\n");
      std::fflush(stdout);
      continue;
    }
    break;
  }
  if (mode == "clicks") std::printf("clicks %d\n", clicks);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--probe") return probe_main(argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
