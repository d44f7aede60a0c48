// YM3812 envelope generator: attack, decay, sustain and release of each operator's attenuation.
//
// The generator is clocked every other sample. A rate of 4 x R + key scale offset picks how often
// and by how much the attenuation moves: below rate 48 one step of 1 every 2^(12 - rate/4)
// clocks on average, the low two rate bits choosing a pattern of 4 to 7 steps in 8; from 48 on,
// steps of 1, 2, 4 or 8 every clock by the same patterns.
#include "platform/opl3812.h"

namespace pc {

namespace {

// Steps (0 or 1) for the 8 positions of the pattern, by the low two bits of the rate.
constexpr uint8_t kStepPattern[4][8] = {
    {0, 1, 0, 1, 0, 1, 0, 1},
    {0, 1, 0, 1, 1, 1, 0, 1},
    {0, 1, 1, 1, 0, 1, 1, 1},
    {0, 1, 1, 1, 1, 1, 1, 1},
};
// Step sizes at rate 48-51 (doubled for each rate group above).
constexpr uint8_t kFastPattern[4][8] = {
    {1, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 2, 1, 1, 1, 2},
    {1, 2, 1, 2, 1, 2, 1, 2},
    {1, 2, 2, 2, 1, 2, 2, 2},
};

// Size of the step that rate takes at envelope clock `counter`: 0, 1, 2, 4 or 8.
inline int step_size(int rate, uint32_t counter) {
  int hi = rate >> 2, lo = rate & 3;
  if (hi < 12) {
    int shift = 11 - hi;
    if (counter & ((1u << shift) - 1)) return 0;
    return kStepPattern[lo][(counter >> shift) & 7];
  }
  if (hi < 15) return kFastPattern[lo][counter & 7] << (hi - 12);
  return 8;
}

// Attack moves by (~level) >> (3 - log2 step): exponential towards 0, an eighth of the way for
// a step of 1.
constexpr int kAttackShift[9] = {0, 3, 2, 0, 1, 0, 0, 0, 0};

}  // namespace

void Ym3812::key_on(Operator& o) {
  o.phase = 0;
  // The fastest attack rates reach full level at once.
  if (o.rate[kAttack] >= 60) {
    o.env = 0;
    o.state = kDecay;
  } else {
    o.state = kAttack;
  }
}

void Ym3812::key_off(Operator& o) { o.state = kRelease; }

void Ym3812::envelope_clock() {
  uint32_t counter = ++eg_counter_;
  for (auto& c : ch_) {
    for (auto& o : c.op) {
      int env = o.env;
      switch (o.state) {
        case kAttack: {
          if (env == 0) {
            o.state = kDecay;
            break;
          }
          int rate = o.rate[kAttack];
          if (!rate) break;
          int step = step_size(rate, counter);
          if (step) {
            env += (~env) >> kAttackShift[step];
            if (env <= 0) {
              env = 0;
              o.state = kDecay;
            }
          }
          break;
        }
        case kDecay:
          if ((env >> 4) >= o.sl) {
            o.state = kSustain;
            break;
          }
          [[fallthrough]];
        case kSustain:
        case kRelease: {
          int rate = o.rate[o.state];
          if (rate) env += step_size(rate, counter);
          if (env >= 0x1F8) env = 0x1FF;
          break;
        }
      }
      o.env = static_cast<uint16_t>(env);
    }
  }
}

}  // namespace pc
