// The process's terminal as a keyboard (termios single-key mode, restored on every way out).
#include "platform/host/terminal.h"

#include "platform/host/host.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <initializer_list>

namespace pc {

// The terminal's settings before single-key mode, and whether they are to be put back.
static struct termios saved_termios;
static volatile sig_atomic_t raw_active = 0;

// Whether standard input is a terminal: asked once, since key polls come thousands of times a
// second. -1 until asked.
static int stdin_is_tty = -1;

bool terminal_is_tty() {
  if (stdin_is_tty < 0) stdin_is_tty = isatty(STDIN_FILENO) ? 1 : 0;
  return stdin_is_tty != 0;
}

void terminal_restore() {
  if (!raw_active) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
  raw_active = 0;
}

// SIGQUIT ends the process at once (SIGINT, SIGTERM and SIGHUP close it through the host's
// close action, and the terminal is restored at exit): it must not leave it without echo.
static void restore_and_reraise(int sig) {
  terminal_restore();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void terminal_raw_begin() {
  if (raw_active || !terminal_is_tty()) return;
  if (tcgetattr(STDIN_FILENO, &saved_termios) != 0) return;
  struct termios raw = saved_termios;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
  raw_active = 1;
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    std::atexit(terminal_restore);
    std::signal(SIGQUIT, restore_and_reraise);
  }
}

int terminal_kbhit() {
  if (!terminal_is_tty()) return 0;
  struct pollfd p = {STDIN_FILENO, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) ? 1 : 0;
}

// One byte of standard input; -1 at its end. The wait ends early for a signal that asks the
// program to close: the close action runs, and when it returns the input counts as ended.
static int read_byte() {
  unsigned char c;
  for (;;) {
    struct pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {host_signal_fd(), POLLIN, 0}};
    int ready = poll(p, p[1].fd >= 0 ? 2 : 1, -1);
    if (host_pending_signal()) {
      host_serve_close();
      return -1;
    }
    if (ready < 0 && errno != EINTR) return -1;
    if (ready <= 0 || !(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n == 0) return -1;
    if (n < 0 && errno != EINTR && errno != EAGAIN) return -1;
  }
}

// A byte arrives within `ms` milliseconds.
static bool byte_within(int ms) {
  struct pollfd p = {STDIN_FILENO, POLLIN, 0};
  return poll(&p, 1, ms) > 0 && (p.revents & POLLIN);
}

int terminal_getch() {
  int c = read_byte();
  // A terminal sends the arrow and function keys as Esc '[' ... or Esc 'O' ...: such a key
  // reads as 0 (an extended key), not as Esc.
  if (c == 27 && raw_active && byte_within(10)) {
    int next = read_byte();
    if (next == '[' || next == 'O') {
      while (byte_within(10)) {
        int f = read_byte();
        if (f < 0 || (f >= 0x40 && f <= 0x7E)) break;
      }
      return 0;
    }
    return next < 0 ? 27 : next;  // Esc then another key: Alt+key, read as that key
  }
  return c;
}

}  // namespace pc
