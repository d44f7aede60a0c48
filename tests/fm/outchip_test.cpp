// Chip output and the card test against the machine's FM card.
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/audio.h"
#include "platform/machine/dos.h"
#include "platform/machine/machine.h"
#include "platform/machine/ports.h"
#include "recorded.h"
#include "tests/platform/audio/measure.h"

namespace drvtest {
namespace {

const std::vector<Write> kCardTestWrites = {{4, 0x60}, {4, 0x80}, {2, 0xFF}, {4, 0x21}, {4, 0x60}, {4, 0x80}};

TEST(CardTest, AnswersOnTheEmulatedCardAndNotOnAnOpenBus) {
  for (bool card : {true, false}) {
    SCOPED_TRACE(card ? "card" : "no card");
    pc::MachineConfig config;
    config.fm_card = card;
    pc::machine_reset(config);
    genAddr = 0x388;
    recorded().clear();
    EXPECT_EQ(BoardInstalled(), card ? 1 : 0);
    // The test's writes are made (and recorded) whether or not a card answers.
    EXPECT_EQ(recorded(), kCardTestWrites);
  }
}

TEST(CardTest, ColdInitReportsTheCardAndRecordsTestThenWarmReset) {
  for (bool card : {true, false}) {
    SCOPED_TRACE(card ? "card" : "no card");
    pc::MachineConfig config;
    config.fm_card = card;
    pc::machine_reset(config);
    recorded().clear();
    EXPECT_EQ(SoundColdInit(0x388), card ? 1 : 0);
    EXPECT_EQ(genAddr, 0x388);
    ASSERT_EQ(recorded().size(), 6u + 175u);
    EXPECT_EQ(std::vector<Write>(recorded().begin(), recorded().begin() + 6), kCardTestWrites);
  }
}

TEST(CardTest, AFoundCardIsLeftWithItsTimersStoppedAndFlagsClear) {
  fresh_driver();
  EXPECT_EQ(pc::inportb(0x388) & 0xE0, 0);
}

TEST(SndOutput, SelectsAndWritesByTheLowBytesOnly) {
  fresh_driver();
  // Timer 1 preset and start through arguments with high bytes set: only the low bytes count,
  // so register 4 gets 0x21 and the timer runs out during the status reads below.
  SndOutput(0x102, 0x1FF);
  SndOutput(0x304, 0x4521);
  for (int i = 0; i < 200; i++) (void)pc::inportb(0x388);
  EXPECT_EQ(pc::inportb(0x388) & 0xE0, 0xC0);
  SndOutput(0x104, 0x160);
  SndOutput(0x204, 0x180);
  EXPECT_EQ(pc::inportb(0x388) & 0xE0, 0);
}

TEST(SndOutput, TheChipGetsTheLowBytesOfRegisterAndValue) {
  // A sine on channel 0 (modulator silent, carrier at full level), its F-number's low byte
  // written as SndOutput(0x1A0, 0x155) and its key-on as SndOutput(0x1B0, 0x132): register
  // 0xA0 = 0x55, register 0xB0 = 0x32, so F-number 0x255 in block 4.
  fresh_driver();
  pc::audio_open_memory();
  const Write setup[] = {{0x20, 0x21}, {0x23, 0x21}, {0x40, 0x3F}, {0x43, 0x00}, {0x60, 0xF0},
                         {0x63, 0xF0}, {0x80, 0x0F}, {0x83, 0x0F}, {0xC0, 0x00}};
  for (const Write& w : setup) SndOutput(w.reg, w.value);
  SndOutput(0x1A0, 0x155);
  SndOutput(0x1B0, 0x132);
  pc::delay(200);
  pc::audio_close();
  std::vector<int32_t> s(pc::audio_samples().begin(), pc::audio_samples().end());
  const double rate = 1193180.0 / 24;
  // 0x255 x 49,716 / 2^16 Hz; a high byte taken for the low one would give 0x201 (389 Hz).
  EXPECT_NEAR(sound_test::frequency(s, 2000, s.size() - 100, rate), 0x255 * 49716.0 / 65536, 0.5);
}

TEST(SndOutput, GivesTheCallerItsInterruptFlagBack) {
  fresh_driver();
  for (bool enabled : {true, false}) {
    if (enabled) pc::enable();
    else pc::disable();
    SndOutput(0xA0, 0x55);
    EXPECT_EQ(pc::interrupts_enabled(), enabled);
  }
  pc::enable();
}

}  // namespace
}  // namespace drvtest
