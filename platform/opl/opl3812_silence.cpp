// Letting time pass over a silent chip without rendering it.
//
// A silent chip still moves: its phase generators turn, the LFOs and the envelope counter count,
// the noise register steps and the timers tick, and all of it shows once a note starts (the
// drums read other operators' phases, feedback remembers the last outputs, attacks follow the
// envelope counter). Each of these is a sum or a linear step, so a long silence is jumped in one
// go; only the last stretch is rendered as usual, which leaves the few things that depend on the
// samples just before (feedback memory, pending envelope stage changes) exactly as a straight
// render would.
#include "platform/opl/opl3812.h"
#include "platform/opl/opl3812_noise.h"

namespace pc {

namespace {

// Samples rendered at the end of a skip: more than a feedback operator can spend with its phase
// on a sign change (at most 512 samples for any increment that is not a multiple of half a turn).
constexpr uint64_t kSettleSamples = 2048;
// Phase accumulator range.
constexpr uint32_t kPhaseMask = 0x7FFFF;
// Samples a vibrato step lasts, and the 8 steps of its cycle.
constexpr uint64_t kVibStepSamples = 1024;
constexpr uint64_t kVibCycleSamples = 8 * kVibStepSamples;

}  // namespace

bool Ym3812::is_silent() const {
  if (keys_dirty_ || late_pending_ || levels_pending_ || melodic_held_ != 0) return false;
  // Composite sine mode keys every operator on at each timer 1 overflow.
  if ((regs_[0x08] & 0x80) && timers_.samples_to_t1_overflow(sample_) != OplTimers::kNever) return false;
  for (const auto& c : ch_) {
    for (const auto& o : c.op) {
      if (o.env != 0x1FF || o.heard_mask != 0) return false;
      if (o.state == kAttack && o.rate[kAttack] != 0) return false;  // about to rise
    }
  }
  return true;
}

// How far operator (ch, slot)'s phase accumulator moves over samples from_sample ..
// from_sample + n - 1, modulo its range: the increment of each sample summed, by vibrato step.
uint32_t Ym3812::phase_advance(int ch, int slot, uint64_t from_sample, uint64_t n) const {
  const Operator& o = ch_[ch].op[slot];
  if (!o.vib) return static_cast<uint32_t>((n & kPhaseMask) * o.inc) & kPhaseMask;
  uint64_t sum = 0;
  uint64_t lfo = from_sample + kLfoLead;
  uint64_t end = lfo + n;
  // Up to the next step boundary, whole cycles of the 8 steps, then the steps left.
  auto pos_of = [](uint64_t l) { return static_cast<int>((l / kVibStepSamples) & 7); };
  uint64_t boundary = (lfo / kVibStepSamples + 1) * kVibStepSamples;
  if (boundary > end) boundary = end;
  sum += (boundary - lfo) * increment(ch, slot, pos_of(lfo));
  lfo = boundary;
  uint64_t cycles = (end - lfo) / kVibCycleSamples;
  if (cycles) {
    uint64_t cycle = 0;
    for (int pos = 0; pos < 8; pos++) cycle += kVibStepSamples * increment(ch, slot, pos);
    sum += (cycles & kPhaseMask) * (cycle & kPhaseMask);
    lfo += cycles * kVibCycleSamples;
  }
  while (lfo < end) {
    uint64_t step_end = lfo + kVibStepSamples < end ? lfo + kVibStepSamples : end;
    sum += (step_end - lfo) * increment(ch, slot, pos_of(lfo));
    lfo = step_end;
  }
  return static_cast<uint32_t>(sum) & kPhaseMask;
}

// Whether channel ch's feedback memory comes out of the last samples of a skip the same whatever
// it held before. A silent operator puts out 0 or -1 by the sign of its wave; feedback moves its
// phase by -1 after a -1, which matters only with the phase on a sign change (0 or 0x200). A
// phase that moves there stays at most 512 samples, but one that moves by a multiple of half a
// turn a sample can stay on the sign changes for good, and then the outputs cycle.
bool Ym3812::settles_in_window(int ch) const {
  const Channel& c = ch_[ch];
  bool feedback_used = c.fb_mask && (ch < 7 || !rhythm_);
  if (!feedback_used || c.op[0].wave != opl_tables().wave[0]) return true;  // no memory, or never -1
  for (int pos = 0; pos < 8; pos++)
    if ((increment(ch, 0, pos) & 0x3FFFF) == 0) return false;
  return true;
}

void Ym3812::advance_silent(uint64_t samples) {
  if (samples <= kSettleSamples || !is_silent()) {
    generate(nullptr, samples);
    return;
  }
  uint64_t jump = samples - kSettleSamples;
  const OplTables& t = opl_tables();
  for (int ch = 0; ch < 9; ch++) {
    Channel& c = ch_[ch];
    if (!settles_in_window(ch)) {
      // The modulator's phase moves by a multiple of half a turn: its outputs repeat every 24
      // samples at most (a cycle of at most 4 states of the last two outputs, over a phase
      // pattern of period 2), so the same number of samples modulo 24 leaves the same memory.
      // Its vibrato does not change the increment (F-number below 128) or it does and cannot
      // be shortened: then the skip is rendered.
      if (c.op[0].vib && c.fnum >= 128) {
        generate(nullptr, samples);
        return;
      }
    }
  }
  const uint64_t from = sample_;
  for (int ch = 0; ch < 9; ch++) {
    Channel& c = ch_[ch];
    if (!settles_in_window(ch)) {
      Operator& m = c.op[0];
      uint64_t steps = jump < 48 ? jump : 24 + jump % 24;
      for (uint64_t k = 0; k < steps; k++) {
        m.phase = (m.phase + m.inc) & kPhaseMask;
        int32_t fb = ((m.out + m.prev_out) >> c.fb_shift) & c.fb_mask;
        int32_t mo = opl_operator_output(t, m.wave, (m.phase >> 9) + fb, m.att8);
        m.prev_out = m.out;
        m.out = mo;
      }
      Operator& car = c.op[1];
      car.phase = (car.phase + phase_advance(ch, 1, from, jump)) & kPhaseMask;
      continue;
    }
    for (int slot = 0; slot < 2; slot++) {
      Operator& o = c.op[slot];
      o.phase = (o.phase + phase_advance(ch, slot, from, jump)) & kPhaseMask;
    }
  }
  // The envelope generator is clocked on even samples; every operator is looked at on the next
  // clock (a silent one does not move, but a decay at full attenuation becomes a sustain).
  const uint32_t clocks = static_cast<uint32_t>((from + jump + 1) / 2 - (from + 1) / 2);
  count_envelope_clocks(clocks);
  for (auto& c : ch_) {
    for (auto& o : c.op) {
      o.eg_due = eg_counter_ + 1;
      o.half_step = 0;
      if (clocks) o.clock_held = false;  // the clock it waited for has passed
    }
  }
  eg_next_ = eg_counter_ + 1;
  half_steps_due_ = false;
  if (rhythm_) noise_ = noise_jump(noise_, jump * kNoiseStepsPerSample);
  else noise_steps_ += jump;
  timers_.advance(from, jump);
  sample_ = from + jump;
  att_dirty_ = true;  // the tremolo and vibrato steps are taken up from the new sample count
  generate(nullptr, kSettleSamples);
}

}  // namespace pc
