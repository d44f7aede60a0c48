// The FM driver's register writes: which registers, which values, in which order.
#include <gtest/gtest.h>

#include <vector>

#include "recorded.h"

namespace drvtest {
namespace {

std::vector<Write> slice(size_t from, size_t to) {
  return std::vector<Write>(recorded().begin() + from, recorded().begin() + to);
}

// Runs one operation on a fresh (melodic, warm-reset) driver and returns its writes.
template <typename F>
std::vector<Write> writes_of(F operation) {
  recorded().clear();
  operation();
  return recorded();
}

TEST(WarmInit, MakesItsWritesInItsOrder) {
  fresh_driver();
  SoundWarmInit();
  ASSERT_EQ(recorded().size(), 175u);
  // SetMode(0): 18 slots of 8 (modulator) or 7 (carrier) writes, then the rhythm register.
  // Slot 0, a modulator with the piano parameters, comes first ...
  EXPECT_EQ(slice(0, 8), (std::vector<Write>{
                             {0xBD, 0}, {0x08, 0}, {0x40, 0x4F}, {0xC0, 0x06}, {0x60, 0xF1}, {0x80, 0x53}, {0x20, 0x01}, {0xE0, 0}}));
  // ... and slot 3, the first carrier, after slots 0 to 2: no feedback write.
  EXPECT_EQ(slice(24, 31), (std::vector<Write>{
                               {0xBD, 0}, {0x08, 0}, {0x43, 0x00}, {0x63, 0xF2}, {0x83, 0x74}, {0x23, 0x11}, {0xE3, 0}}));
  EXPECT_EQ(recorded()[135], (Write{0xBD, 0}));
  // SetGParam(0, 0, 0).
  EXPECT_EQ(slice(136, 138), (std::vector<Write>{{0xBD, 0}, {0x08, 0}}));
  // SoundChut for voices 0..8.
  for (int v = 0; v < 9; v++) {
    EXPECT_EQ(recorded()[138 + 2 * v], (Write{static_cast<uint16_t>(0xA0 + v), 0}));
    EXPECT_EQ(recorded()[139 + 2 * v], (Write{static_cast<uint16_t>(0xB0 + v), 0}));
  }
  // Set3812(1): every wave select cleared, then wave select enabled.
  const uint16_t offsets[18] = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21};
  for (int s = 0; s < 18; s++) EXPECT_EQ(recorded()[156 + s], (Write{static_cast<uint16_t>(0xE0 + offsets[s]), 0}));
  EXPECT_EQ(recorded()[174], (Write{0x01, 0x20}));
  // The slot writes of SetMode cover each slot's registers once.
  int per_base[256] = {};
  for (size_t i = 0; i < 135; i++) per_base[recorded()[i].reg & 0xE0]++;
  EXPECT_EQ(per_base[0x20], 18);
  EXPECT_EQ(per_base[0x40], 18);
  EXPECT_EQ(per_base[0xC0], 9);
}

TEST(FNumbers, RowsZeroAndTwentyFour) {
  fresh_driver();
  const uint16_t row0[12] = {343, 364, 385, 408, 433, 459, 486, 515, 546, 579, 614, 650};
  const uint16_t row24[12] = {363, 385, 408, 432, 458, 485, 514, 545, 578, 612, 649, 688};
  for (int k = 0; k < 12; k++) {
    EXPECT_EQ(fNumNotes[0][k], row0[k]) << k;
    EXPECT_EQ(fNumNotes[24][k], row24[k]) << k;
  }
  // Every row rises by semitone and the rows rise with the fine step.
  for (int r = 0; r < 25; r++)
    for (int k = 1; k < 12; k++) EXPECT_GT(fNumNotes[r][k], fNumNotes[r][k - 1]);
  for (int r = 1; r < 25; r++) EXPECT_GE(fNumNotes[r][0], fNumNotes[r - 1][0]);
}

TEST(Notes, NoteOnAndOffInMelodicMode) {
  struct Case {
    int voice, pitch;
    uint16_t fnum, b0;  // the two writes: 0xA0+voice = fnum, 0xB0+voice = b0
  };
  const Case cases[] = {
      {0, 60, 343, 0x31},   // block 4, first semitone, key on, F-number bit 8
      {0, 5, 343, 0x21},    // below the lowest note: pitch 0
      {0, 12, 343, 0x21},   // the lowest note
      {8, 25, 364, 0x25},   // block 1, second semitone
      {3, 112, 650, 0x3E},  // above the highest pitch: 95 (block 7, last semitone)
      {5, 67, 515, 0x32},   // block 4, semitone 7: F-number 0x203 carries bit 9
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    fresh_driver();
    uint16_t a = static_cast<uint16_t>(0xA0 + c.voice), b = static_cast<uint16_t>(0xB0 + c.voice);
    EXPECT_EQ(writes_of([&] { NoteOn(c.voice, c.pitch); }), (std::vector<Write>{{a, c.fnum}, {b, c.b0}}));
    // Key off keeps frequency and block.
    EXPECT_EQ(writes_of([&] { NoteOff(c.voice); }),
              (std::vector<Write>{{a, c.fnum}, {b, static_cast<uint16_t>(c.b0 & ~0x20)}}));
  }
}

TEST(Notes, PercussionVoicesKeyTheRhythmRegister) {
  fresh_driver();
  SetMode(1);
  // Snare and tom-tom channels are set up at their default pitches, keyed off.
  std::vector<Write> mode(recorded().begin(), recorded().begin() + 10);
  EXPECT_EQ(mode, (std::vector<Write>{{0xA6, 0}, {0xB6, 0}, {0xA7, 0}, {0xB7, 0}, {0xA8, 0}, {0xB8, 0},
                                       {0xA8, 343}, {0xB8, 0x09}, {0xA7, 515}, {0xB7, 0x0A}}));
  EXPECT_EQ(recorded().size(), 10u + 135u + 45u + 1u);
  EXPECT_EQ(recorded().back(), (Write{0xBD, 0x20}));

  // Cymbal: only the rhythm register changes, on and off.
  EXPECT_EQ(writes_of([] { NoteOn(9, 60); }), (std::vector<Write>{{0xBD, 0x22}}));
  EXPECT_EQ(writes_of([] { NoteOff(9); }), (std::vector<Write>{{0xBD, 0x20}}));
  // Bass drum: its channel's frequency (keyed off), then its rhythm bit.
  EXPECT_EQ(writes_of([] { NoteOn(6, 60); }), (std::vector<Write>{{0xA6, 343}, {0xB6, 0x11}, {0xBD, 0x30}}));
  // Tom-tom: its channel, then the snare channel a fifth higher, then its bit (bass drum on).
  EXPECT_EQ(writes_of([] { NoteOn(8, 60); }),
            (std::vector<Write>{{0xA8, 343}, {0xB8, 0x11}, {0xA7, 515}, {0xB7, 0x12}, {0xBD, 0x34}}));
  EXPECT_EQ(writes_of([] { NoteOff(6); }), (std::vector<Write>{{0xBD, 0x24}}));
  // Voices below 6 stay melodic.
  EXPECT_EQ(writes_of([] { NoteOn(2, 60); }), (std::vector<Write>{{0xA2, 343}, {0xB2, 0x31}}));
}

TEST(Volume, ScalesTheCarrierLevelAndLimitsTheVolume) {
  struct Case {
    uint16_t volume;
    uint16_t level;  // written to 0x43 (voice 0's carrier) with the carrier's level 0
  };
  const Case cases[] = {{127, 0}, {200, 0}, {0, 63}, {64, 31}, {1, 63}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume);
    fresh_driver();
    EXPECT_EQ(writes_of([&] { SetVoiceVolume(0, c.volume); }), (std::vector<Write>{{0x43, c.level}}));
  }
  // With the carrier's level at 63 (silent) the volume changes nothing; its ksl keeps its bits.
  int16_t timbre[28] = {};
  timbre[13 + 0] = 2;   // carrier ksl
  timbre[13 + 8] = 63;  // carrier level
  for (uint16_t volume : {0, 64, 127, 300}) {
    fresh_driver();
    SetVoiceTimbre(0, timbre);
    EXPECT_EQ(writes_of([&] { SetVoiceVolume(0, volume); }), (std::vector<Write>{{0x43, 0x80 | 63}}));
  }
}

TEST(Volume, PercussionVoicesUseTheirOwnSlot) {
  fresh_driver();
  SetMode(1);
  // Bass drum: its carrier (slot 15); the others their single slot: snare 16, tom 14,
  // cymbal 17, hi-hat 13. Volume 0 on a level-0 slot gives the full attenuation 63.
  const uint16_t regs[5] = {0x53, 0x54, 0x52, 0x55, 0x51};
  for (int v = 6; v <= 10; v++)
    EXPECT_EQ(writes_of([&] { SetVoiceVolume(v, 0); }), (std::vector<Write>{{regs[v - 6], 63}})) << v;
}

TEST(Timbre, LoadsBothSlotsWithUnmaskedValues) {
  fresh_driver();
  // Modulator: ksl 3, multiple 0x1F, feedback 7, attack -1, sustain 2, egType 1, decay 0x13,
  // release 5, level 0x50, am 1, vibrato 0, ksr 1, fm 0; carrier plain; wave0 3, wave1 0x102.
  int16_t timbre[28] = {3, 0x1F, 7, -1, 2, 1, 0x13, 5, 0x50, 1, 0, 1, 0,
                        0, 1, 0, 15, 15, 0, 0, 15, 63, 0, 1, 0, 0,
                        3, 0x102};
  std::vector<Write> expected = {
      {0xBD, 0}, {0x08, 0}, {0x40, 0xD0}, {0xC0, 0x0F}, {0x60, 0xFF3}, {0x80, 0x25}, {0x20, 0xBF}, {0xE0, 3},
      {0xBD, 0}, {0x08, 0}, {0x43, 63}, {0x63, 0xF0}, {0x83, 0xFF}, {0x23, 0x41}, {0xE3, 2}};
  EXPECT_EQ(writes_of([&] { SetVoiceTimbre(0, timbre); }), expected);
  // A negative feedback spills past the register's byte, and is passed on as computed.
  int16_t spill[28] = {};
  spill[2] = -1;
  auto writes = writes_of([&] { SetVoiceTimbre(1, spill); });
  ASSERT_EQ(writes.size(), 15u);
  EXPECT_EQ(writes[3], (Write{0xC1, 0x1FF}));
}

TEST(Timbre, PercussionVoicesLoadTheirSlots) {
  fresh_driver();
  SetMode(1);
  int16_t timbre[28] = {};
  for (int i = 0; i < 28; i++) timbre[i] = static_cast<int16_t>(i % 5);
  // Bass drum: modulator slot 12 and carrier slot 15.
  auto bd = writes_of([&] { SetVoiceTimbre(6, timbre); });
  ASSERT_EQ(bd.size(), 15u);
  EXPECT_EQ(bd[2].reg, 0x50);
  EXPECT_EQ(bd[3].reg, 0xC6);
  EXPECT_EQ(bd[10].reg, 0x53);
  // Snare (slot 16, a carrier slot): the modulator's entries, no feedback write.
  auto sd = writes_of([&] { SetVoiceTimbre(7, timbre); });
  std::vector<uint16_t> regs;
  for (const Write& w : sd) regs.push_back(w.reg);
  EXPECT_EQ(regs, (std::vector<uint16_t>{0xBD, 0x08, 0x54, 0x74, 0x94, 0x34, 0xF4}));
  EXPECT_EQ(sd[6].value, timbre[26] & 3);
  // Hi-hat (slot 13, a modulator slot): feedback written to its channel 7.
  auto hh = writes_of([&] { SetVoiceTimbre(10, timbre); });
  ASSERT_EQ(hh.size(), 8u);
  EXPECT_EQ(hh[3].reg, 0xC7);
}

TEST(PitchBend, SplitsTheBendIntoSemitonesAndFineSteps) {
  struct Case {
    uint16_t range, bend;
    int16_t half_tones;
    uint8_t row;
  };
  const Case cases[] = {
      {1, 0x2000, 0, 0},   {1, 0, -1, 0},      {1, 0x3FFF, 0, 24}, {1, 0xFFFF, 0, 24},
      {1, 4096, -1, 13},   {1, 12288, 0, 12},  {2, 0x1000, -1, 0}, {12, 0, -12, 0},
      {12, 0x3FFF, 11, 24}, {0, 0, -1, 0},     {40, 0, -12, 0},    {2, 0x2100, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.range << " " << c.bend);
    fresh_driver();
    SetPitchRange(c.range);
    NoteOn(0, 60);
    auto writes = writes_of([&] { SetVoicePitch(0, c.bend); });
    EXPECT_EQ(halfToneOffset[0], c.half_tones);
    EXPECT_EQ(fNumFreqPtr[0], c.row);
    // The sounding note changes pitch at once.
    int p = 48 + c.half_tones;
    uint16_t fnum = fNumNotes[c.row][p % 12];
    EXPECT_EQ(writes, (std::vector<Write>{{0xA0, fnum}, {0xB0, static_cast<uint16_t>(0x20 | ((p / 12) << 2) | (fnum >> 8))}}));
  }
}

TEST(PitchBend, RangeIsLimitedToOneToTwelve) {
  const uint16_t given[] = {0, 1, 7, 12, 13, 40};
  const uint16_t taken[] = {1, 1, 7, 12, 12, 12};
  for (int i = 0; i < 6; i++) {
    SetPitchRange(given[i]);
    EXPECT_EQ(pitchRange, taken[i]);
    EXPECT_EQ(pitchRangeStep, static_cast<uint16_t>(taken[i] * 25));
  }
}

TEST(PitchBend, SharedCacheGivesEveryVoiceTheRightResult) {
  fresh_driver();
  SetPitchRange(2);
  SetVoicePitch(0, 0x1800);
  SetVoicePitch(1, 0x1800);  // the same bend: taken from the cache
  EXPECT_EQ(oldL, (0x1800 - 8192) * 50);
  SetVoicePitch(2, 0x2A00);
  SetVoicePitch(3, 0x1800);  // the cache now holds voice 2's bend: computed again
  for (int v : {1, 3}) {
    EXPECT_EQ(halfToneOffset[v], halfToneOffset[0]) << v;
    EXPECT_EQ(fNumFreqPtr[v], fNumFreqPtr[0]) << v;
  }
  EXPECT_EQ(halfToneOffset[0], -1);
  EXPECT_EQ(fNumFreqPtr[0], 13);  // -12/25 semitone (-1/2 truncated toward zero)
  EXPECT_EQ(halfToneOffset[2], 0);
  EXPECT_EQ(fNumFreqPtr[2], 15);  // +5/8 semitone, truncated to 15/25
}

TEST(PitchBend, IgnoredForPercussionVoicesAboveTheBassDrum) {
  fresh_driver();
  SetMode(1);
  for (int v = 7; v <= 10; v++) EXPECT_TRUE(writes_of([&] { SetVoicePitch(v, 0); }).empty()) << v;
  EXPECT_EQ(writes_of([] { SetVoicePitch(6, 0x2000); }).size(), 2u);
}

TEST(GlobalSettings, ParamsAndWaveSelect) {
  fresh_driver();
  EXPECT_EQ(writes_of([] { SetGParam(1, 1, 1); }), (std::vector<Write>{{0xBD, 0xC0}, {0x08, 0x40}}));
  auto off = writes_of([] { Set3812(0); });
  ASSERT_EQ(off.size(), 19u);
  EXPECT_EQ(off.back(), (Write{0x01, 0}));
  // With wave select off, a slot's wave select register is written 0 whatever it holds.
  SetASlotParam(0, 13, 3);
  EXPECT_EQ(writes_of([] { SetASlotParam(0, 13, 2); }), (std::vector<Write>{{0xE0, 0}}));
  Set3812(1);
  EXPECT_EQ(writes_of([] { SetASlotParam(0, 13, 2); }), (std::vector<Write>{{0xE0, 2}}));
}

TEST(GlobalSettings, SingleParameterRewritesItsRegister) {
  struct Case {
    int param;
    uint8_t value;
    Write write;  // for slot 4 (a carrier, offset 4) with the piano parameters
  };
  const Case cases[] = {
      {0, 2, {0x44, 0x80}}, {8, 63, {0x44, 63}},    {3, 9, {0x64, 0x92}}, {6, 5, {0x64, 0xF5}},
      {4, 3, {0x84, 0x34}}, {7, 1, {0x84, 0x71}},   {1, 7, {0x24, 0x17}}, {9, 1, {0x24, 0x91}},
      {10, 1, {0x24, 0x51}}, {5, 1, {0x24, 0x31}},  {11, 0, {0x24, 0x01}}, {13, 1, {0xE4, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    fresh_driver();
    EXPECT_EQ(writes_of([&] { SetASlotParam(4, c.param, c.value); }), (std::vector<Write>{c.write}));
  }
  // Feedback and connection of a carrier slot write nothing; of a modulator slot, 0xC0+ch.
  fresh_driver();
  EXPECT_TRUE(writes_of([] { SetASlotParam(4, 2, 5); }).empty());
  EXPECT_EQ(writes_of([] { SetASlotParam(1, 12, 0); }), (std::vector<Write>{{0xC1, 0x07}}));
}

}  // namespace
}  // namespace drvtest
