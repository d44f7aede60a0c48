// YM3812 envelope generator: attack, decay, sustain and release of each operator's attenuation.
//
// The generator is clocked every other sample. A rate of 4 x R + key scale offset picks how often
// and by how much the attenuation moves: below rate 48 one step of 1 every 2^(12 - rate/4)
// clocks on average, the low two rate bits choosing a pattern of 4 to 7 steps in 8; from 48 on,
// steps of 1, 2, 4 or 8 every clock by the same patterns. A step of 2 or more at those rates is
// spread over the clock's two samples, half at each (measured against the renders of the die
// model: the level moves every sample, attack included). The operators of channels 6-8 show
// each new level a sample after the others do (measured the same way), but for the bass drum's
// carrier in its attack. The modulators of channels 0-2 are computed after the sample's envelope
// step (see generate_run), so they show a new level a sample before their carriers do; only the
// steps of rates 48 and up reach them at the same sample as the carriers (measured the same way:
// a fast release). Every operator but the rhythm drums goes by a count of clocks that passes
// over each multiple of 2^18 (measured the same way: from the 2^18th clock on, 10.5 s after a
// reset, the melodic envelopes step a clock earlier than a plain count gives).
#include "platform/opl/opl3812.h"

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

// For each rate: the clocks between pattern positions (a power of two, as a mask and shift)
// and the 8 step sizes of its pattern.
struct RateSteps {
  uint32_t mask;
  uint8_t shift;
  uint8_t steps[8];
};

struct RateTable {
  RateSteps rate[64];
  constexpr RateTable() : rate{} {
    for (int r = 0; r < 64; r++) {
      int hi = r >> 2, lo = r & 3;
      RateSteps& rs = rate[r];
      if (r < 4) {
        rs.mask = 0;  // frozen: all steps 0
        rs.shift = 0;
        for (auto& st : rs.steps) st = 0;
      } else if (hi < 12) {
        rs.shift = static_cast<uint8_t>(11 - hi);
        rs.mask = (1u << rs.shift) - 1;
        for (int i = 0; i < 8; i++) rs.steps[i] = kStepPattern[lo][i];
      } else {
        rs.shift = 0;
        rs.mask = 0;
        for (int i = 0; i < 8; i++)
          rs.steps[i] = static_cast<uint8_t>(hi == 15 ? 8 : kFastPattern[lo][i] << (hi - 12));
      }
    }
  }
};
constexpr RateTable kRates;

// Attack moves by (~level) >> (3 - log2 step): exponential towards 0, an eighth of the way for
// a step of 1.
constexpr int kAttackShift[9] = {0, 3, 2, 0, 1, 0, 0, 0, 0};

}  // namespace

void Ym3812::key_on(Operator& o) {
  o.phase = 0;
  o.half_step = 0;
  wake_envelope(o);
  // Measured against the renders of the die model: an envelope clock in the sample of a key-on
  // leaves the operator as it is, so its first step comes a clock later (a rhythm drum keeps
  // its own timing, see key_on_waits).
  o.clock_held = !(sample_ & 1) && !(rhythm_ && &o >= &ch_[6].op[0]);
  // The fastest attack rates reach full level at once.
  if (o.rate[kAttack] >= 60) {
    o.env = 0;
    o.state = kDecay;
  } else {
    o.state = kAttack;
    // Measured the same way: in rhythm mode the bass drum's carrier keyed in a sample without an
    // envelope clock takes the second half of that clock's step at the end of the sample, as if
    // it had been attacking since the clock (a fast attack only: slower ones do not split).
    if (rhythm_ && (sample_ & 1) && &o == &ch_[6].op[1] && o.rate[kAttack] >= 48) {
      int step = kRates.rate[o.rate[kAttack]].steps[eg_counter_ & 7];
      if (step >= 2) {
        o.half_step = static_cast<uint8_t>(step >> 1);
        half_steps_due_ = true;
      }
    }
  }
}

void Ym3812::key_off(Operator& o) {
  o.state = kRelease;
  o.half_step = 0;
  o.clock_held = false;
  wake_envelope(o);
  // Measured the same way: a key-off in a sample without an envelope clock starts a fast
  // release at once, with half the step of the next clock taken at the end of the sample.
  if ((sample_ & 1) && o.rate[kRelease] >= 48 && o.env != 0x1FF) {
    int step = kRates.rate[o.rate[kRelease]].steps[next_envelope_count(o) & 7];
    if (step >= 2) {
      o.half_step = static_cast<uint8_t>(step >> 1);
      half_steps_due_ = true;
    }
  }
}

namespace {

// Clocks between c and a later clock d, as a signed difference (the counter wraps).
inline int32_t clocks_until(uint32_t c, uint32_t d) { return static_cast<int32_t>(d - c); }
// An operator that only a key or a register write can change: due again after half the
// counter's range, which is harmless (a visit is never wrong, only a missed one would be).
constexpr uint32_t kIdleClocks = 0x7FFFFFFF;

}  // namespace

void Ym3812::count_envelope_clocks(uint32_t clocks) {
  // The clock at which the skipping count would next reach a multiple of 2^18 (it goes to the
  // one above instead), and after it one every 2^18 - 1 clocks.
  const uint32_t to_skip = kSkipPeriod - ((eg_counter_ + eg_skipped_) & (kSkipPeriod - 1));
  eg_counter_ += clocks;
  if (clocks >= to_skip) eg_skipped_ += 1 + (clocks - to_skip) / (kSkipPeriod - 1);
}

uint32_t Ym3812::next_envelope_count(const Operator& o) const {
  uint32_t next = envelope_count(o, eg_counter_) + 1;
  if (on_skipping_count(o) && !(next & (kSkipPeriod - 1))) next++;  // a multiple is passed over
  return next;
}

// Each operator notes the next clock at which it can change (a step of its rate is due, or a
// stage change is pending); the clocks in between are skipped, for the whole chip while no
// operator is due. Keys and register writes wake an operator at once.
void Ym3812::envelope_clock() {
  count_envelope_clock();
  uint32_t counter = eg_counter_;
  if (clocks_until(counter, eg_next_) > 0) return;
  uint32_t next = counter + kIdleClocks;
  for (auto& c : ch_) {
    for (auto& o : c.op) {
      if (clocks_until(counter, o.eg_due) > 0) {
        if (clocks_until(next, o.eg_due) < 0) next = o.eg_due;
        continue;
      }
      step_envelope(o, envelope_count(o, counter));
      // When this operator can next change.
      EgState st = o.state;
      uint32_t due;
      if (st == kAttack ? o.env == 0 : (st == kDecay && (o.env >> 4) >= o.sl)) {
        due = counter + 1;  // a stage change waits for the next clock
      } else if ((st == kRelease && o.env == 0x1FF) || o.rate[st] == 0) {
        due = counter + kIdleClocks;  // silent after release, or a frozen rate: nothing moves
      } else {
        // The next step of the rate. A skipping count reaches it no sooner than a plain one:
        // the only multiple of 2^18 it can pass on the way is the step's own count.
        const uint32_t count = envelope_count(o, counter);
        due = counter + ((count | kRates.rate[o.rate[st]].mask) + 1 - count);
      }
      o.eg_due = due;
      if (clocks_until(next, due) < 0) next = due;
    }
  }
  eg_next_ = next;
}

// One envelope clock of one operator.
void Ym3812::step_envelope(Operator& o, uint32_t counter) {
  if (o.clock_held) {
    o.clock_held = false;
    return;
  }
  EgState st = o.state;
  int env = o.env;
  const RateSteps& rs = kRates.rate[o.rate[st]];
  // Most clocks move nothing: only the stage changes that need no step remain.
  if (counter & rs.mask) {
    if (st == kAttack ? env == 0 : (st == kDecay && (env >> 4) >= o.sl))
      o.state = st == kAttack ? kDecay : kSustain;
    return;
  }
  // Nothing moves a silent released operator.
  if (st == kRelease && env == 0x1FF) return;
  if (st == kAttack && env == 0) {
    o.state = kDecay;
    return;
  }
  if (st == kDecay && (env >> 4) >= o.sl) {
    o.state = kSustain;
    return;
  }
  int step = rs.steps[(counter >> rs.shift) & 7];
  if (o.rate[st] >= 48 && step >= 2) {
    step >>= 1;
    o.half_step = static_cast<uint8_t>(step);
    half_steps_due_ = true;
  }
  apply_step(o, step);
}

// One step of the envelope in its stage: the attack closes an eighth, a quarter, a half of the
// distance to full level (or all of it) for a step of 1, 2, 4 (8); the other stages add the step.
void Ym3812::apply_step(Operator& o, int step) {
  int env = o.env;
  // Measured against the renders of the die model: in rhythm mode the bass drum's carrier shows
  // each level of its attack at once (its later stages a sample late, as the other operators of
  // channels 6-8 do).
  const bool bass_drum_attack = rhythm_ && o.state == kAttack && &o == &ch_[6].op[1];
  const bool late = (o.level_late && !bass_drum_attack) || (o.fast_steps_late && o.rate[o.state] >= 48);
  if (o.state == kAttack) {
    if (!step) return;
    env += (~env) >> kAttackShift[step];
    if (env <= 0) {
      env = 0;
      o.state = kDecay;
      o.half_step = 0;  // full level: the rest of the step is not taken into the decay
    }
  } else {
    env += step;
    if (env >= 0x1F8) env = 0x1FF;  // outside attack the last steps snap to silence
  }
  if (env != o.env) {
    o.env = static_cast<uint16_t>(env);
    if (late) {
      o.level_pending = true;
      levels_pending_ = true;
    } else {
      update_att(o);
    }
  }
}

// The sample after a level changed: channels 6-8 (and the modulators of channels 0-2 after a
// fast step) take it in.
void Ym3812::take_pending_levels() {
  levels_pending_ = false;
  for (auto& c : ch_) {
    for (auto& o : c.op) {
      if (!o.level_pending) continue;
      o.level_pending = false;
      update_att(o);
    }
  }
}

// The sample after an envelope clock: the operators whose step was split take its second half.
void Ym3812::take_half_steps() {
  half_steps_due_ = false;
  for (auto& c : ch_) {
    for (auto& o : c.op) {
      if (!o.half_step) continue;
      int step = o.half_step;
      o.half_step = 0;
      if (o.state == kRelease && o.env == 0x1FF) continue;
      apply_step(o, step);
    }
  }
}

}  // namespace pc
