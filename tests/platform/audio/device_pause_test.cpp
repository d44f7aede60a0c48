// The sound device stops while the chip and the speaker are silent and starts again with the
// first sound: on SDL's silent device, with the machine's clock in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/audio/audio.h"
#include "platform/machine/dos.h"
#include "platform/machine/machine.h"
#include "platform/machine/ports.h"

namespace {

using namespace std::chrono_literals;

// Waits (up to a generous bound, so a loaded machine does not fail the test) until done().
template <typename F>
bool eventually(F done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

void chip_write(uint8_t reg, uint8_t value) {
  pc::outportb(0x388, reg);
  pc::outportb(0x389, value);
}

class DevicePause : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    pc::MachineConfig config;
    config.time = pc::TimeMode::Real;
    pc::machine_reset(config);
    pc::audio_open_device();
    ASSERT_EQ(pc::audio_sink(), pc::AudioSink::Device);
  }
  void TearDown() override { pc::audio_close(); }
};

TEST_F(DevicePause, StopsWhileSilentAndStartsWithEachKindOfSound) {
  struct Case {
    const char* sound;
    void (*make)();
  };
  const Case cases[] = {
      {"a chip note", [] {
         const uint8_t setup[][2] = {{0x20, 0x21}, {0x23, 0x21}, {0x40, 0x3F}, {0x43, 0x00}, {0x60, 0xF0},
                                     {0x63, 0xF0}, {0x80, 0x0F}, {0x83, 0x0F}, {0xA0, 0x44}, {0xB0, 0x32}};
         for (const auto& w : setup) chip_write(w[0], w[1]);
       }},
      {"the speaker", [] {
         pc::sound(880);
       }},
      {"a chip write that makes no sound", [] { chip_write(0xA0, 0x10); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sound);
    ASSERT_TRUE(eventually([] { return pc::audio_device_paused(); })) << "the silent device never stopped";
    const pc::AudioDeviceStats stopped = pc::audio_device_stats();
    c.make();
    EXPECT_FALSE(pc::audio_device_paused());
    // Started again, it renders from where the clock is: no jump, no stretch ahead of time.
    ASSERT_TRUE(eventually([&] { return pc::audio_device_stats().callbacks > stopped.callbacks + 2; }));
    const pc::AudioDeviceStats running = pc::audio_device_stats();
    EXPECT_EQ(running.resumes, stopped.resumes + 1);
    EXPECT_EQ(running.jumps, stopped.jumps);
    EXPECT_LE(running.lag_max, int64_t(pc::kAudioRate / 10));
    // Silenced again: the note released (its release is slow, so it keeps the device going a
    // while), the speaker off.
    chip_write(0x83, 0x0F);
    chip_write(0xB0, 0x12);
    pc::nosound();
  }
}

TEST_F(DevicePause, StaysRunningWhileANoteSounds) {
  // A held note: the chip is never silent, so the device never stops.
  const uint8_t setup[][2] = {{0x20, 0x21}, {0x23, 0x21}, {0x40, 0x3F}, {0x43, 0x00}, {0x60, 0xF0},
                              {0x63, 0xF0}, {0x80, 0x00}, {0x83, 0x00}, {0xA0, 0x44}, {0xB0, 0x32}};
  for (const auto& w : setup) chip_write(w[0], w[1]);
  const uint64_t before = pc::audio_device_stats().callbacks;
  ASSERT_TRUE(eventually([&] { return pc::audio_device_stats().callbacks > before + 60; }));
  EXPECT_FALSE(pc::audio_device_paused());
  EXPECT_EQ(pc::audio_device_stats().pauses, 0u);
}

}  // namespace
