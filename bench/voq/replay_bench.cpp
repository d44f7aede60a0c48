// Replay speed: reading and dispatch of commands that draw nothing, a whole recorded picture,
// and the replay driver's own work per command group.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "buffer/cmd_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/host/host.h"
#include "platform/machine/machine.h"
#include "voq/replay.h"
#include "voq/session.h"

namespace voqbrush {
namespace {

// A fresh machine with the editor's start-up state. The benchmarks replay with no scripted
// input at all and poll the keyboard for as long as they run: the machine must never count
// that as a script that has ended (which would end the process).
void start() {
  pc::machine_reset();
  pc::script_idle_close(UINT64_MAX);
  voq_session_start(true);
}

// 32 KB of settings as the editor records them: colours, line and marker styles, write
// mode, fill pattern and hollow, text style, text position.
void record_settings() {
  reset_cmd_buffer();
  for (int i = 0; end_of_buffer < 32768 - 60; ++i) {
    switch (i % 9) {
      case 0: cmd_store('C', static_cast<int16_t>(i % 4), static_cast<int16_t>(i % 16)); break;
      case 1: cmd_store('T', 2, static_cast<int16_t>(i % 5), 255, 257, static_cast<int16_t>(i & 1)); break;
      case 2: cmd_store('T', 1, static_cast<int16_t>(i % 8), static_cast<int16_t>(1 + i % 8)); break;
      case 3: cmd_store('M', static_cast<int16_t>(1 + i % 3)); break;
      case 4: cmd_store('A', static_cast<int16_t>(i % 24)); break;
      case 5: cmd_store('H', static_cast<int16_t>(i & 1)); break;
      case 6: cmd_store('E', static_cast<int16_t>(i % 5), static_cast<int16_t>(1 + i % 4), static_cast<int16_t>(i & 1)); break;
      case 7: cmd_store('p', static_cast<int16_t>(1 + i % 80), static_cast<int16_t>(1 + i % 25)); break;
      default: cmd_store('g', static_cast<int16_t>(i % 4)); break;
    }
  }
}

void BM_ReplaySettings(benchmark::State& state) {
  start();
  record_settings();
  for (auto _ : state) display_file();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * end_of_buffer);
}
BENCHMARK(BM_ReplaySettings)->Unit(benchmark::kMicrosecond);

bool load_picture() {
  reset_cmd_buffer();
  return voq_load_file(VOQ_PICTURE_FILE) && end_of_buffer == 32768;
}

// The generated 32,768-byte picture, replayed headless onto a cleared screen from the
// start-up state each time.
void BM_ReplayPicture(benchmark::State& state) {
  start();
  if (!load_picture()) {
    state.SkipWithError("picture buffer missing");
    return;
  }
  int groups = 0;
  for (uint32_t i = 0; i + 1 < end_of_buffer; ++i) groups += filebuffer[i] == 'I' && filebuffer[i + 1] == '#';
  for (auto _ : state) {
    state.PauseTiming();
    start();
    load_picture();
    state.ResumeTiming();
    display_file();
  }
  state.counters["groups"] = groups;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * end_of_buffer);
}
BENCHMARK(BM_ReplayPicture)->Unit(benchmark::kMillisecond);

// The replayed picture written as a PNG file, as voqtool render writes it (encoding, and the
// file writer's temporary file, flush and rename in /dev/shm). The file's size is a counter.
void BM_PicturePng(benchmark::State& state) {
  start();
  if (!load_picture()) {
    state.SkipWithError("picture buffer missing");
    return;
  }
  display_file();
  const std::string path = "/dev/shm/voq_bench_picture_" + std::to_string(getpid()) + ".png";
  for (auto _ : state) {
    if (!pc::write_visual_page_png(path)) {
      state.SkipWithError("cannot write the PNG file");
      break;
    }
  }
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) state.counters["png_bytes"] = static_cast<double>(st.st_size);
  std::remove(path.c_str());
}
BENCHMARK(BM_PicturePng)->Unit(benchmark::kMicrosecond);

// The driver's own work for each group of a recorded buffer: finding "I#", the key test
// after each byte it processes, the call, and the group's end on the next line's CR LF.
void BM_DriverPerGroup(benchmark::State& state) {
  start();
  reset_cmd_buffer();
  const char line[] = "I#\r\n";
  while (end_of_buffer + 4 <= 32768)
    for (int k = 0; k < 4; ++k) filebuffer[end_of_buffer++] = static_cast<unsigned char>(line[k]);
  for (auto _ : state) display_file();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (end_of_buffer / 4));
}
BENCHMARK(BM_DriverPerGroup)->Unit(benchmark::kMicrosecond);

// Plain text: every byte goes to the console.
void BM_ReplayText(benchmark::State& state) {
  start();
  reset_cmd_buffer();
  const std::string text = "Welcome to the board! Press a key.\r\n";
  while (end_of_buffer + text.size() <= 4096)
    for (char c : text) filebuffer[end_of_buffer++] = static_cast<unsigned char>(c);
  for (auto _ : state) display_file();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * end_of_buffer);
}
BENCHMARK(BM_ReplayText)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace voqbrush

BENCHMARK_MAIN();
