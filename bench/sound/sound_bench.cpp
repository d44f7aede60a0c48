// Speaker synthesis and mixing speed, and the live device's lag behind the machine's clock.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/machine/dos.h"
#include "platform/machine/machine.h"
#include "platform/machine/ports.h"
#include "platform/audio/speaker.h"

namespace {

constexpr size_t kSecond = 49716;

// One second of a steady tone.
void BM_SpeakerSteadyTone(benchmark::State& state) {
  std::vector<int32_t> acc(kSecond);
  for (auto _ : state) {
    pc::speaker_reset();
    pc::speaker_listen(true);
    pc::speaker_set_divisor(1193, 0);
    pc::speaker_set_gate(3, 0);
    pc::speaker_render(acc.data(), acc.size(), 0, 24, 8000);
    benchmark::DoNotOptimize(acc.data());
  }
  state.SetItemsProcessed(state.iterations() * kSecond);
}
BENCHMARK(BM_SpeakerSteadyTone);

// One second in which the tone changes every 30 us, as the random-tone effect does at most.
void BM_SpeakerBusyTones(benchmark::State& state) {
  std::vector<int32_t> acc(kSecond);
  for (auto _ : state) {
    pc::speaker_reset();
    pc::speaker_listen(true);
    pc::speaker_set_gate(3, 0);
    for (uint64_t t = 0; t < pc::kPitHz; t += 36) pc::speaker_set_divisor(60 + t % 5000, t);
    pc::speaker_render(acc.data(), acc.size(), 0, 24, 8000);
    benchmark::DoNotOptimize(acc.data());
  }
  state.SetItemsProcessed(state.iterations() * kSecond);
}
BENCHMARK(BM_SpeakerBusyTones);

// One second of the whole mix (a chip note and a speaker tone) captured in memory.
void BM_MixChipAndSpeaker(benchmark::State& state) {
  pc::machine_reset();
  for (auto _ : state) {
    state.PauseTiming();
    pc::machine_reset();
    const uint8_t note[][2] = {{0x20, 0x21}, {0x23, 0x21}, {0x40, 0x10}, {0x43, 0}, {0x60, 0xF0},
                               {0x63, 0xF0}, {0x80, 0x0F}, {0x83, 0x0F}, {0xA0, 0x44}, {0xB0, 0x32}};
    for (auto& w : note) {
      pc::outportb(0x388, w[0]);
      pc::outportb(0x389, w[1]);
    }
    pc::sound(700);
    // The whole second is timed: the capture renders in blocks as virtual time goes on, so
    // timing only the close would measure its last block and nothing else.
    state.ResumeTiming();
    pc::audio_open_memory();
    pc::machine_wait_cycles(pc::kPitHz);
    pc::audio_close();
    benchmark::DoNotOptimize(pc::audio_samples().data());
  }
  state.SetItemsProcessed(state.iterations() * kSecond);
}
BENCHMARK(BM_MixChipAndSpeaker)->Unit(benchmark::kMillisecond);

// The live device in real time for two seconds while the main flow keeps a core busy and
// changes the tone every millisecond: how far behind the clock each rendered stretch ends.
void BM_DeviceLagUnderLoad(benchmark::State& state) {
  for (auto _ : state) {
    pc::MachineConfig config;
    config.time = pc::TimeMode::Real;
    pc::machine_reset(config);
    // Without a sound card this measures SDL's silent device, which keeps the same pace.
    const bool heard = pc::audio_open_device();
    if (pc::audio_sink() != pc::AudioSink::Device) {
      pc::machine_reset();  // stops the real-time clock's threads
      state.SkipWithError("no audio device at all");
      return;
    }
    state.counters["sound_card"] = heard;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    unsigned f = 200;
    volatile uint64_t spin = 0;
    while (std::chrono::steady_clock::now() < end) {
      pc::sound(f = f >= 2000 ? 200 : f + 10);
      const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
      while (std::chrono::steady_clock::now() < next) spin = spin + 1;  // the main flow is busy
    }
    pc::nosound();
    const pc::AudioDeviceStats s = pc::audio_device_stats();
    pc::audio_close();
    const double ms = 1000.0 / 49716;
    state.counters["callbacks"] = double(s.callbacks);
    state.counters["lag_min_ms"] = double(s.lag_min) * ms;
    state.counters["lag_mean_ms"] = s.lag_mean * ms;
    state.counters["lag_max_ms"] = double(s.lag_max) * ms;
    state.counters["buffer_ms"] = s.buffer_samples * ms;
    state.counters["latency_max_ms"] = (double(s.lag_max) + s.buffer_samples) * ms;
    state.counters["nudges"] = double(s.nudges);
    state.counters["jumps"] = double(s.jumps);
    state.counters["waits"] = double(s.waits);
  }
  pc::machine_reset();
}
BENCHMARK(BM_DeviceLagUnderLoad)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The device started again after a silence: ten times, a tone is started once the silent
// device has stopped, and the time until the device renders again is taken (in real time).
// latency_max_ms adds how far behind the clock that stretch ends and the device's buffer: when
// the tone is heard at the latest. Goal: 40 ms.
void BM_DeviceStartAfterSilence(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  for (auto _ : state) {
    pc::MachineConfig config;
    config.time = pc::TimeMode::Real;
    pc::machine_reset(config);
    pc::audio_open_device();
    if (pc::audio_sink() != pc::AudioSink::Device) {
      pc::machine_reset();
      state.SkipWithError("no audio device at all");
      return;
    }
    double worst_start = 0, worst_latency = 0, sum_start = 0;
    const double ms = 1000.0 / 49716;
    constexpr int kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
      while (!pc::audio_device_paused()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const uint64_t before = pc::audio_device_stats().callbacks;
      const auto t0 = clock::now();
      pc::sound(440);
      while (pc::audio_device_stats().callbacks == before) std::this_thread::sleep_for(std::chrono::microseconds(100));
      const double start = std::chrono::duration<double, std::milli>(clock::now() - t0).count();
      const pc::AudioDeviceStats s = pc::audio_device_stats();
      worst_start = std::max(worst_start, start);
      worst_latency = std::max(worst_latency, start + (double(s.lag_max) + s.buffer_samples) * ms);
      sum_start += start;
      pc::nosound();
    }
    pc::audio_close();
    state.counters["start_mean_ms"] = sum_start / kRounds;
    state.counters["start_max_ms"] = worst_start;
    state.counters["latency_max_ms"] = worst_latency;
    state.counters["goal_ratio"] = worst_latency / 40;
  }
  pc::machine_reset();
}
BENCHMARK(BM_DeviceStartAfterSilence)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
