// Converting a three-minute song in virtual time, as voqtool convert does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "converter/fmconv.h"
#include "fm/outchip.h"
#include "platform/machine/machine.h"
#include "tools/subcommand.h"

namespace voqtool {
// cmd_convert.cpp registers itself here; the benchmark runs it by its arguments.
static Subcommand convert_cmd{};
void register_subcommand(const Subcommand& cmd) { convert_cmd = cmd; }
int usage_error(const char*) { return 2; }
const char* const kReplaceHelp = "";
}  // namespace voqtool

namespace {

void put16(std::vector<uint8_t>& b, size_t at, unsigned v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}

// A percussion-mode song of three minutes at 120 beats a minute, 240 ticks a beat (the form
// of real songs): on every eighth a melodic note moves on two voices with a drum hit, with
// a pitch bend every beat and a program change every bar.
std::vector<uint8_t> three_minute_song() {
  std::vector<uint8_t> ev;
  const int eighths = 3 * 60 * 2 * 2;
  ev.push_back(0);
  for (int v = 0; v < 6; v++) ev.insert(ev.end(), {static_cast<uint8_t>(0xC0 | v), static_cast<uint8_t>(v % 4), 0});
  for (int i = 0; i < eighths; i++) {
    uint8_t pitch = static_cast<uint8_t>(48 + (i * 7) % 24);
    ev.insert(ev.end(), {0x90, pitch, 100, 0, 0x91, static_cast<uint8_t>(pitch + 4), static_cast<uint8_t>(90 + i % 3), 0,
                         0x96, 36, 110, 0});
    if (i % 2 == 0) ev.insert(ev.end(), {0xE0, 0x00, static_cast<uint8_t>(0x38 + i % 16), 0});
    if (i % 8 == 0) ev.insert(ev.end(), {0xC2, static_cast<uint8_t>(i % 4), 0});
    ev.insert(ev.end(), {0x80, pitch, 0, 60, 0x81, 0, 0, 60});
  }
  ev.push_back(0xFC);
  std::vector<uint8_t> song(70, 0);
  song[36] = 240;  // tickBeat
  song[37] = 4;    // beatMeasure
  put16(song, 42, static_cast<unsigned>(ev.size()));
  song[58] = 1;    // percussion
  song[59] = 2;    // pitch-bend range
  put16(song, 60, 120);
  song.insert(song.end(), ev.begin(), ev.end());
  return song;
}

// The same length with no chip writes at all (controller events only): the clock's share.
std::vector<uint8_t> three_minutes_of_controllers() {
  std::vector<uint8_t> ev = {0};
  for (int i = 0; i < 3 * 60 * 2 * 2; i++) ev.insert(ev.end(), {0xB0, 7, 100, 120});
  ev.push_back(0xFC);
  std::vector<uint8_t> song(70, 0);
  song[36] = 240;
  song[37] = 4;
  put16(song, 42, static_cast<unsigned>(ev.size()));
  put16(song, 60, 120);
  song.insert(song.end(), ev.begin(), ev.end());
  return song;
}

std::vector<uint8_t> four_timbre_bank() {
  const int n = 4;
  std::vector<uint8_t> bank(6 + 65 * n, 0);
  bank[0] = 1;
  put16(bank, 2, n);
  put16(bank, 4, 6 + 9 * n);
  for (int t = 0; t < n; t++) {
    std::snprintf(reinterpret_cast<char*>(&bank[6 + 9 * t]), 9, "TIMB%d", t);
    for (int e = 0; e < 28; e++) put16(bank, 6 + 9 * n + 56 * t + 2 * e, (e * 3 + t) % 16);
  }
  return bank;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void convert_song(benchmark::State& state, const std::vector<uint8_t>& song) {
  std::string dir = "/tmp/converter_bench_" + std::to_string(getpid());
  std::string mkdir = "mkdir -p " + dir;
  if (std::system(mkdir.c_str()) != 0) state.SkipWithError("no scratch directory");
  write_file(dir + "/SONG.MUS", song);
  write_file(dir + "/BANK.SND", four_timbre_bank());
  voqtool::Args args = {dir + "/SONG.MUS", dir + "/BANK.SND", "-o", dir + "/SONG.VOQ"};
  // The conversion's messages would swamp the figures: they go nowhere while it runs.
  std::fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  int null_fd = open("/dev/null", O_WRONLY);
  dup2(null_fd, STDOUT_FILENO);
  for (auto _ : state) {
    if (voqtool::convert_cmd.run(args) != 0) state.SkipWithError("conversion failed");
  }
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(null_fd);
  state.counters["records"] = static_cast<double>(fmconv::t_ct / 3);
  std::string rm = "rm -rf " + dir;
  (void)std::system(rm.c_str());
}

// Goal: under 20 ms.
void BM_ConvertThreeMinuteSong(benchmark::State& state) { convert_song(state, three_minute_song()); }
BENCHMARK(BM_ConvertThreeMinuteSong)->Unit(benchmark::kMillisecond);

void BM_ConvertThreeMinutesWithoutChipWrites(benchmark::State& state) {
  convert_song(state, three_minutes_of_controllers());
}
BENCHMARK(BM_ConvertThreeMinutesWithoutChipWrites)->Unit(benchmark::kMillisecond);

}  // namespace

// One register write as the driver makes it (select, 6 status reads, data, 35 status reads):
// most of a conversion's time goes here.
void BM_ChipWrite(benchmark::State& state) {
  pc::machine_reset();
  for (auto _ : state) fm::SndOutput(0xA0, 0x55);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChipWrite);

BENCHMARK_MAIN();
