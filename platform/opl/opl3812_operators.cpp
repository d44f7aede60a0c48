// YM3812 phase generators, operators, channels and the output mix.
//
// An operator's output is computed in the log domain, as the chip does it: the wave phase
// indexes a quarter-period log-sine ROM, the envelope attenuation (x 8) is added, and an
// exponential ROM turns the sum back into a 13-bit magnitude; the negative half of a wave is the
// bitwise complement of the magnitude. An operator whose envelope is fully off adds nothing to
// the mix (the die mutes it), though as a modulator its negative half still gives -1.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "platform/opl/opl3812.h"
#include "platform/opl/opl3812_noise.h"

namespace pc {

namespace {

// The ROMs: logsin[i] = round(-log2(sin((i + 0.5) pi / 512)) x 256), exp[i] =
// round((2^(i / 256) - 1) x 1024), for one quarter period / one octave of 256 steps.
OplTables build_tables() {
  OplTables t{};
  uint16_t logsin[256], exp_rom[256];
  for (int i = 0; i < 256; i++) {
    logsin[i] = static_cast<uint16_t>(std::lround(-std::log2(std::sin((i + 0.5) * M_PI / 512)) * 256));
    exp_rom[i] = static_cast<uint16_t>(std::lround((std::exp2(i / 256.0) - 1) * 1024));
  }
  constexpr uint16_t kSilent = 0x1000;
  constexpr uint16_t kNegative = 0x8000;
  for (int p = 0; p < 1024; p++) {
    // Mirror the quarter ROM for the falling quarters of each half.
    uint16_t quarter = logsin[(p & 0x100) ? (~p & 0xFF) : (p & 0xFF)];
    bool second_half = p & 0x200;
    t.wave[0][p] = static_cast<uint16_t>(quarter | (second_half ? kNegative : 0));  // sine
    t.wave[1][p] = second_half ? kSilent : quarter;                                 // half sine
    t.wave[2][p] = quarter;                                                         // |sine|
    t.wave[3][p] = (p & 0x100) ? kSilent : logsin[p & 0xFF];                        // pulse
  }
  for (int x = 0; x < 8192; x++) {
    int octave = x >> 8;
    t.magnitude[x] = octave > 13 ? 0 : static_cast<uint16_t>(((exp_rom[(x & 0xFF) ^ 0xFF] + 1024) << 1) >> octave);
  }
  return t;
}

// Tremolo: a triangle of 210 steps (0..105 and back), one step every 64 samples.
inline uint32_t tremolo_level(uint64_t sample) {
  uint32_t step = static_cast<uint32_t>((sample >> 6) % 210);
  return step <= 105 ? step : 210 - step;
}

// The DAC takes the sum as a float of 10-bit mantissa and 3-bit exponent: above 511 in
// magnitude the low bits are lost.
inline int16_t dac(int32_t v) {
  if (v > 32767) v = 32767;
  if (v < -32768) v = -32768;
  int bits = 32 - __builtin_clz(static_cast<uint32_t>(v ^ (v >> 31)) | 1);
  int e = bits > 9 ? bits - 9 : 0;
  return static_cast<int16_t>((v >> e) * (1 << e));
}

}  // namespace

const OplTables& opl_tables() {
  static const OplTables tables = build_tables();
  return tables;
}

// Vibrato moved to its next step: new increments for the operators that use it.
void Ym3812::refresh_vibrato() {
  for (int ch = 0; ch < 9; ch++)
    for (int slot = 0; slot < 2; slot++)
      if (ch_[ch].op[slot].vib) update_increment(ch, slot);
}

void Ym3812::refresh_attenuation() {
  for (auto& c : ch_)
    for (auto& o : c.op)
      if (!o.level_pending) update_att(o);  // a pending level is taken in at its own sample
}

void Ym3812::generate(int16_t* out, size_t n) {
  while (n) {
    size_t run = n;
    bool csm = (regs_[0x08] & 0x80) != 0;
    if (csm) {
      uint64_t d = timers_.samples_to_t1_overflow(sample_);
      if (d < run) run = static_cast<size_t>(d + 1);
    }
    uint64_t from = sample_;
    generate_run(out, run);
    uint64_t overflows = timers_.advance(from, run);
    if (csm && overflows) {
      // Composite sine mode: a timer 1 overflow keys every operator on for one sample.
      for (auto& c : ch_)
        for (auto& o : c.op) o.key_src |= 4;
      keys_dirty_ = true;
    }
    if (out) out += run;
    n -= run;
  }
}

void Ym3812::catch_up_noise() {
  noise_ = noise_jump(noise_, noise_steps_ * kNoiseStepsPerSample);
  noise_steps_ = 0;
}

// hh_phase_before and cy_phase_before: the hi-hat's and the cymbal's phase accumulators as they
// stood before this sample's step.
int32_t Ym3812::rhythm_sample(uint32_t hh_phase_before, uint32_t cy_phase_before) {
  const OplTables& t = opl_tables();
  auto att = [](const Operator& o) { return o.att8; };

  // Bass drum: channel 6, two operators as a normal channel (the connection bit only drops the
  // modulation; the modulator is never heard).
  Channel& bd = ch_[6];
  Operator& bm = bd.op[0];
  Operator& bc = bd.op[1];
  int32_t fb = bd.fb_shift ? (bm.out + bm.prev_out) >> bd.fb_shift : 0;
  int32_t mo = opl_operator_output(t, bm.wave, (bm.phase >> 9) + fb, att(bm));
  bm.prev_out = bm.out;
  bm.out = mo;
  int32_t sum =
      opl_operator_output(t, bc.wave, (bc.phase >> 9) + (bd.additive ? 0 : mo), att(bc)) & bc.heard_mask;

  // Hi-hat, snare and cymbal take their phases from bits of the hi-hat's and the cymbal's
  // phase generators and the noise bit. Measured against the renders of the die model (the
  // drums' levels together, which depend on how their signs line up): the hi-hat reads its own
  // phase of this sample but the cymbal's of the sample before; the snare and the cymbal read
  // both generators as they stood the sample before. The noise register steps once a slot, so
  // the two read different bits of it: the hi-hat its newest bit at the start of the sample,
  // the snare the bit made 15 steps before.
  Operator& hh = ch_[7].op[0];
  Operator& sd = ch_[7].op[1];
  Operator& tt = ch_[8].op[0];
  Operator& cy = ch_[8].op[1];
  uint32_t hp = hh.phase >> 9;
  uint32_t hp_before = hh_phase_before >> 9;
  uint32_t cp_before = cy_phase_before >> 9;
  auto bit = [](uint32_t v, int n) { return (v >> n) & 1; };
  auto rm = [&bit](uint32_t h, uint32_t c) {
    return (bit(h, 2) ^ bit(h, 7)) | (bit(h, 3) ^ bit(c, 5)) | (bit(c, 3) ^ bit(c, 5));
  };
  uint32_t rm_hh = rm(hp, cp_before);
  uint32_t rm_cy = rm(hp_before, cp_before);
  uint32_t hh_noise = noise_ & 1;
  uint32_t sd_noise = (noise_ >> 15) & 1;
  uint32_t hh_phase = (rm_hh << 9) | ((rm_hh ^ hh_noise) ? 0xD0 : 0x34);
  uint32_t sd_phase = (bit(hp_before, 8) << 9) | ((bit(hp_before, 8) ^ sd_noise) << 8);
  uint32_t cy_phase = (rm_cy << 9) | 0x100;

  int32_t ho = opl_operator_output(t, hh.wave, hh_phase, att(hh));
  hh.prev_out = hh.out;
  hh.out = ho;
  int32_t to = opl_operator_output(t, tt.wave, tt.phase >> 9, att(tt));
  tt.prev_out = tt.out;
  tt.out = to;
  sum += (ho & hh.heard_mask) + (to & tt.heard_mask);
  sum += opl_operator_output(t, sd.wave, sd_phase, att(sd)) & sd.heard_mask;
  sum += opl_operator_output(t, cy.wave, cy_phase, att(cy)) & cy.heard_mask;
  // Rhythm outputs count twice in the mix.
  return sum * 2;
}

void Ym3812::generate_run(int16_t* out, size_t n) {
  const OplTables& t = opl_tables();
  size_t i = 0;
  while (i < n) {
    if (keys_dirty_) {
      keys_dirty_ = false;
      for (auto& c : ch_) {
        for (auto& o : c.op) {
          bool k = o.key_src != 0;
          if (k && !o.keyed && !o.key_on_waited && key_on_waits(c, o)) {
            o.key_on_waited = true;  // taken at the next sample
            keys_dirty_ = true;
            continue;
          }
          o.key_on_waited = false;
          if (k && !o.keyed) key_on(o);
          else if (!k && o.keyed) key_off(o);
          o.keyed = k;
          if (o.key_src & 4) {
            o.key_src &= 3;  // the CSM key lasts one sample
            keys_dirty_ = true;
          }
        }
      }
      att_dirty_ = true;
    }

    // The LFOs move only at multiples of 64 of their count: run up to the next one without looking.
    uint64_t s = sample_;
    uint64_t lfo = s + kLfoLead;
    uint8_t vib_pos = static_cast<uint8_t>((lfo >> 10) & 7);
    if (vib_pos != vib_pos_) {
      vib_pos_ = vib_pos;
      refresh_vibrato();
    }
    uint32_t am = tremolo_level(lfo) >> ((regs_[0xBD] & 0x80) ? 2 : 4);
    if (am != am_att_ || att_dirty_) {
      am_att_ = am;
      refresh_attenuation();
      att_dirty_ = false;
    }
    size_t run = static_cast<size_t>(std::min<uint64_t>(n - i, 64 - (lfo & 63)));
    if (keys_dirty_ || late_pending_) run = 1;  // a CSM key or a split write to finish

    // One melodic channel: the modulator (with feedback) and the carrier, FM or additive.
    // Measured against the renders of the die model: the carriers of channels 0-2 come round
    // before their modulators in the chip's sample, so they are modulated by the modulator's
    // output of the sample before; the other channels by that of the same sample. `late` says
    // which kind a channel is, at compile time.
    auto channel = [&t](Channel& c, auto late) -> int32_t {
      Operator& m = c.op[0];
      Operator& car = c.op[1];
      // The phase generators step before the operators read them.
      m.phase = (m.phase + m.inc) & 0x7FFFF;
      car.phase = (car.phase + car.inc) & 0x7FFFF;
      int32_t fb = ((m.out + m.prev_out) >> c.fb_shift) & c.fb_mask;
      int32_t mo = opl_operator_output(t, m.wave, (m.phase >> 9) + fb, m.att8);
      int32_t mod = decltype(late)::value ? m.out : mo;
      m.prev_out = m.out;
      m.out = mo;
      int32_t co = opl_operator_output(t, car.wave, (car.phase >> 9) + (mod & ~c.add_mask), car.att8);
      return (co & car.heard_mask) + (mo & c.add_mask & m.heard_mask);
    };
    if (!rhythm_) {
      for (size_t k = 0; k < run; k++, s++) {
        int32_t mix = 0;
        for (int ch = 0; ch < 3; ch++) mix += channel(ch_[ch], std::true_type{});
        for (int ch = 3; ch < 9; ch++) mix += channel(ch_[ch], std::false_type{});
        if (levels_pending_) take_pending_levels();
        if (!(s & 1)) envelope_clock();
        else if (half_steps_due_) take_half_steps();
        if (out) out[i + k] = dac(melodic_held_);
        melodic_held_ = mix;
      }
      noise_steps_ += run;  // the noise only matters in rhythm mode: jumped on when it starts
    } else {
      for (size_t k = 0; k < run; k++, s++) {
        int32_t mix = 0;
        for (int ch = 0; ch < 3; ch++) mix += channel(ch_[ch], std::true_type{});
        for (int ch = 3; ch < 6; ch++) mix += channel(ch_[ch], std::false_type{});
        // The melodic channels are heard a sample after they are computed, the drums at once.
        int32_t melodic = mix;
        mix = melodic_held_;
        melodic_held_ = melodic;
        uint32_t hh_before = ch_[7].op[0].phase;
        uint32_t cy_before = ch_[8].op[1].phase;
        for (int ch = 6; ch < 9; ch++)
          for (auto& o : ch_[ch].op) o.phase = (o.phase + o.inc) & 0x7FFFF;
        mix += rhythm_sample(hh_before, cy_before);
        noise_ = noise_sample_step(noise_);
        if (levels_pending_) take_pending_levels();
        if (!(s & 1)) envelope_clock();
        else if (half_steps_due_) take_half_steps();
        if (out) out[i + k] = dac(mix);
      }
    }
    sample_ = s;
    if (late_pending_) catch_up_late_slots();
    i += run;
  }
}

}  // namespace pc
