// Sits in a mouse-polling loop in a real window, as the editor's tools do, for a few seconds
// and prints how much of one core the process used meanwhile.
// usage: idle_window_probe [SECONDS] [silent]   (silent: with the audio device closed, to
// tell the machine's own share from the audio output's)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/audio/audio.h"

#include "platform/machine/dos.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "platform/machine/mouse_driver.h"

static double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  pc::MachineConfig config;
  config.time = pc::TimeMode::Real;
  config.backend = pc::Backend::Window;
  pc::machine_reset(config);
  bool silent = argc > 2 && std::string(argv[2]) == "silent";
  if (silent) pc::audio_close();
  int driver = pc::VGA, mode = pc::VGAMED;
  pc::initgraph(&driver, &mode, "");
  pc::MouseRegs r;
  r.ax = 0;
  pc::int33(r);
  r.ax = 1;
  pc::int33(r);
  // Let the window come up and settle before measuring.
  auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (std::chrono::steady_clock::now() < settle) {
    r.ax = 3;
    pc::int33(r);
    pc::kbhit();
  }
  double cpu0 = cpu_seconds();
  auto t0 = std::chrono::steady_clock::now();
  long polls = 0;
  for (;;) {
    r.ax = 3;
    pc::int33(r);
    if (pc::kbhit()) pc::getch();
    ++polls;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (wall >= seconds) {
      double cpu = cpu_seconds() - cpu0;
      std::printf("idle mouse-polling loop%s: %.2f%% of one core over %.1f s (%ld polls); goal 0.3%%: ratio %.2f\n",
                  silent ? " (audio closed)" : "", 100.0 * cpu / wall, wall, polls, (100.0 * cpu / wall) / 0.3);
      break;
    }
  }
  pc::closegraph();
  pc::dos_exit(0);
}
