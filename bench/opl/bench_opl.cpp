// Speed of our YM3812: register streams of the reference folder rendered whole, plain
// generation, silence skipped, the card's status port. Counter "samples/s" is chip samples made
// per CPU second; the goal on long60 is 15 M.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench/shared_data.h"
#include "platform/opl/fm_card.h"
#include "platform/opl/opl3812.h"

namespace {

// CPU seconds the process has used.
double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A reference stream: a path under opl-ref in the shared folder.
std::string stream_path(const char* name) { return bench::shared_dir() + "/opl-ref/" + name; }

std::vector<uint8_t> load_stream(const char* name) {
  const std::string path = stream_path(name);
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A register stream of the reference folder rendered whole: long60 (9 busy channels), envelopes
// (many operators fully attenuated) and two real songs in rhythm mode.
void BM_RenderStream(benchmark::State& state, const char* name) {
  std::vector<uint8_t> stream = load_stream(name);
  if (stream.size() < 2) {
    state.SkipWithError((stream_path(name) + " not found (give the shared folder with --shared-dir=DIR or VOQ_SHARED_DIR)").c_str());
    return;
  }
  std::vector<int16_t> out;
  int64_t samples = 0;
  const double cpu0 = cpu_seconds();
  for (auto _ : state) {
    pc::opl_render_stream(stream.data(), stream.size(), 30.2, &out);
    benchmark::DoNotOptimize(out.data());
    samples += static_cast<int64_t>(out.size());
  }
  state.counters["samples/s"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
  // A plain number: samples per CPU second over the goal.
  const double cpu = cpu_seconds() - cpu0;
  if (cpu > 0) state.counters["goal_ratio"] = static_cast<double>(samples) / cpu / 15e6;
}
BENCHMARK_CAPTURE(BM_RenderStream, long60, "streams/long60.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderStream, envelopes, "streams/envelopes.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderStream, song, "songs/FALCON3.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderStream, song_coverup, "songs/COVERUP.bin")->Unit(benchmark::kMillisecond);

// Plain generation without register traffic: nine channels holding notes.
void BM_NineChannelsHeld(benchmark::State& state) {
  pc::Ym3812 chip;
  chip.write(0x01, 0x20);
  for (int ch = 0; ch < 9; ch++) {
    int mod = (ch % 3) + 8 * (ch / 3);
    chip.write(0x20 + mod, 0x21);
    chip.write(0x23 + mod, 0x21);
    chip.write(0x40 + mod, 0x10);
    chip.write(0x60 + mod, 0xF2);
    chip.write(0x63 + mod, 0xF2);
    chip.write(0x80 + mod, 0x24);
    chip.write(0x83 + mod, 0x24);
    chip.write(0xC0 + ch, 0x06);
    chip.write(0xA0 + ch, 0x40 + ch * 7);
    chip.write(0xB0 + ch, 0x31);
  }
  std::vector<int16_t> buf(4096);
  int64_t samples = 0;
  for (auto _ : state) {
    chip.generate(buf.data(), buf.size());
    benchmark::DoNotOptimize(buf.data());
    samples += static_cast<int64_t>(buf.size());
  }
  state.counters["samples/s"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NineChannelsHeld);

// A silent chip let through long stretches of time at once (a paused audio device), against
// rendering the same stretch without keeping the sound. Arg: seconds of silence; "x_realtime"
// is how many times faster than real time the stretch passes.
void BM_SilenceSkipped(benchmark::State& state, bool skip) {
  pc::Ym3812 chip;
  chip.write(0x01, 0x20);
  chip.write(0xBD, 0xE0);  // rhythm mode: the noise register runs as well
  for (int ch = 0; ch < 9; ch++) {
    chip.write(0xA0 + ch, 0x40 + ch * 7);
    chip.write(0xB0 + ch, 0x31);
    chip.write(0xC0 + ch, 0x0E);
  }
  chip.write(0x20, 0x40);  // a modulator with vibrato
  chip.generate(nullptr, 16);  // the keys taken in (attack rate 0: the notes never sound)
  const uint64_t samples = static_cast<uint64_t>(state.range(0)) * pc::kOplSampleRate;
  for (auto _ : state) {
    if (skip) chip.advance_silent(samples);
    else chip.generate(nullptr, samples);
  }
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.range(0)) * state.iterations(),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_SilenceSkipped, skip, true)->Arg(1)->Arg(60)->Arg(3600);
BENCHMARK_CAPTURE(BM_SilenceSkipped, render, false)->Arg(1)->Arg(60);

// The card's status port as a driver polls it: 41 reads per register write (6 after the
// address, 35 after the data), with timer 1 running so the status changes now and then.
// Counter "reads/s" is status reads per CPU second.
void BM_CardStatusReads(benchmark::State& state) {
  pc::fm_card_reset(true);
  pc::fm_card_write(0x388, 0x02, 0);
  pc::fm_card_write(0x389, 0x00, 0);
  pc::fm_card_write(0x388, 0x04, 0);
  pc::fm_card_write(0x389, 0x01, 0);
  uint64_t now = 0;
  int64_t reads = 0;
  unsigned sink = 0;
  for (auto _ : state) {
    for (int i = 0; i < 41; i++) sink += pc::fm_card_read(0x388, now);
    reads += 41;
    now += 24;
  }
  benchmark::DoNotOptimize(sink);
  state.counters["reads/s"] = benchmark::Counter(static_cast<double>(reads), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CardStatusReads);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::take_shared_dir_flag(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
