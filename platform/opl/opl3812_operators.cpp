// YM3812 phase generators, operators, channels and the output mix.
//
// An operator's output is computed in the log domain, as the chip does it: the wave phase
// indexes a quarter-period log-sine ROM, the envelope attenuation (x 8) is added, and an
// exponential ROM turns the sum back into a 13-bit magnitude; the negative half of a wave is the
// bitwise complement of the magnitude. An operator whose envelope is fully off adds nothing to
// the mix (the die mutes it), though as a modulator its negative half still gives -1.
//
// Samples are made in runs over which the LFOs stand still. A channel silent through a run is
// not computed sample by sample; outside rhythm mode, on a processor with AVX2, the melodic
// channels go side by side in the lanes of a vector. Every way gives the same samples.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "platform/opl/opl3812.h"
#include "platform/opl/opl3812_noise.h"

// The vector path is for x86-64 processors only (chosen at run time where AVX2 is there); every
// other target, WebAssembly among them, has the plain loop.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define OPL_HAVE_AVX2_PATH 1
#endif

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
  constexpr uint16_t kNegative = OplTables::kNegative;
  for (int p = 0; p < 1024; p++) {
    // Mirror the quarter ROM for the falling quarters of each half.
    uint16_t quarter = logsin[(p & 0x100) ? (~p & 0xFF) : (p & 0xFF)];
    bool second_half = p & 0x200;
    t.wave[0][p] = static_cast<uint16_t>(quarter | (second_half ? kNegative : 0));  // sine
    t.wave[1][p] = second_half ? kSilent : quarter;                                 // half sine
    t.wave[2][p] = quarter;                                                         // |sine|
    t.wave[3][p] = (p & 0x100) ? kSilent : logsin[p & 0xFF];                        // pulse
  }
  // A wave entry (at most 0x1000) plus an attenuation (at most 0x1FF x 8) stays below kNegative.
  for (int x = 0; x < kNegative; x++) {
    int octave = x >> 8;
    int16_t magnitude = octave > 13 ? 0 : static_cast<int16_t>(((exp_rom[(x & 0xFF) ^ 0xFF] + 1024) << 1) >> octave);
    t.output[x] = magnitude;
    t.output[kNegative + x] = static_cast<int16_t>(~magnitude);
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

// Bass drum: channel 6, two operators as a normal channel (the connection bit only drops the
// modulation; the modulator is never heard).
int32_t Ym3812::bass_drum_sample(Channel& bd) {
  const OplTables& t = opl_tables();
  Operator& bm = bd.op[0];
  Operator& bc = bd.op[1];
  int32_t fb = bd.fb_shift ? (bm.out + bm.prev_out) >> bd.fb_shift : 0;
  int32_t mo = opl_operator_output(t, bm.wave, (bm.phase >> 9) + fb, bm.att8);
  bm.prev_out = bm.out;
  bm.out = mo;
  return opl_operator_output(t, bc.wave, (bc.phase >> 9) + (bd.additive ? 0 : mo), bc.att8) & bc.heard_mask;
}

// Tom-tom: channel 8's modulator on its own phase, without feedback.
int32_t Ym3812::tom_sample(Operator& tt) {
  int32_t to = opl_operator_output(opl_tables(), tt.wave, tt.phase >> 9, tt.att8);
  tt.prev_out = tt.out;
  tt.out = to;
  return to & tt.heard_mask;
}

// Hi-hat, snare and cymbal (channel 7's operators and channel 8's carrier) with the noise
// register at the start of the sample. hh_phase_before and cy_phase_before: the hi-hat's and the
// cymbal's phase accumulators as they stood before this sample's step.
int32_t Ym3812::noise_drums_sample(Operator& hh, const Operator& sd, const Operator& cy, uint32_t noise,
                                   uint32_t hh_phase_before, uint32_t cy_phase_before) {
  const OplTables& t = opl_tables();
  auto att = [](const Operator& o) { return o.att8; };

  // Hi-hat, snare and cymbal take their phases from bits of the hi-hat's and the cymbal's
  // phase generators and the noise bit. Measured against the renders of the die model (the
  // drums' levels together, which depend on how their signs line up): the hi-hat reads its own
  // phase of this sample but the cymbal's of the sample before; the snare and the cymbal read
  // both generators as they stood the sample before. The noise register steps once a slot, so
  // the two read different bits of it: the hi-hat its newest bit at the start of the sample,
  // the snare the bit made 15 steps before.
  uint32_t hp = hh.phase >> 9;
  uint32_t hp_before = hh_phase_before >> 9;
  uint32_t cp_before = cy_phase_before >> 9;
  auto bit = [](uint32_t v, int n) { return (v >> n) & 1; };
  auto rm = [&bit](uint32_t h, uint32_t c) {
    return (bit(h, 2) ^ bit(h, 7)) | (bit(h, 3) ^ bit(c, 5)) | (bit(c, 3) ^ bit(c, 5));
  };
  uint32_t rm_hh = rm(hp, cp_before);
  uint32_t rm_cy = rm(hp_before, cp_before);
  uint32_t hh_noise = noise & 1;
  uint32_t sd_noise = (noise >> 15) & 1;
  uint32_t hh_phase = (rm_hh << 9) | ((rm_hh ^ hh_noise) ? 0xD0 : 0x34);
  uint32_t sd_phase = (bit(hp_before, 8) << 9) | ((bit(hp_before, 8) ^ sd_noise) << 8);
  uint32_t cy_phase = (rm_cy << 9) | 0x100;

  int32_t ho = opl_operator_output(t, hh.wave, hh_phase, att(hh));
  hh.prev_out = hh.out;
  hh.out = ho;
  int32_t sum = ho & hh.heard_mask;
  // The snare's and the cymbal's outputs are kept nowhere: a silent one is not computed.
  if (sd.heard_mask) sum += opl_operator_output(t, sd.wave, sd_phase, att(sd));
  if (cy.heard_mask) sum += opl_operator_output(t, cy.wave, cy_phase, att(cy));
  return sum;
}

// The tom-tom silent over n samples: it only turns, and puts out 0 or -1 by the sign of its
// wave (kept for channel 8's feedback once rhythm mode ends).
void Ym3812::advance_quiet_tom(size_t n) {
  Operator& tt = ch_[8].op[0];
  auto sign = [&tt](uint32_t phase) { return -static_cast<int32_t>(opl_wave_negative(tt.wave[(phase >> 9) & 0x3FF])); };
  uint32_t before_last = (tt.phase + static_cast<uint32_t>(n - 1) * tt.inc) & 0x7FFFF;
  uint32_t last = (before_last + tt.inc) & 0x7FFFF;
  tt.prev_out = n >= 2 ? sign(before_last) : tt.out;
  tt.out = sign(last);
  tt.phase = last;
}

// A melodic channel with both operators silent over n samples. Its carrier only turns; its
// modulator puts out 0 or -1 by the sign of its wave (a negative half is the complement of a
// zero magnitude), which a carrier keyed later and the modulator's own feedback read.
void Ym3812::advance_quiet_channel(Channel& c, size_t n) {
  Operator& m = c.op[0];
  Operator& car = c.op[1];
  car.phase = (car.phase + static_cast<uint32_t>(n) * car.inc) & 0x7FFFF;
  auto sign = [&m](uint32_t phase, int32_t fb) {
    return -static_cast<int32_t>(opl_wave_negative(m.wave[((phase >> 9) + fb) & 0x3FF]));
  };
  uint32_t before_last = (m.phase + static_cast<uint32_t>(n - 1) * m.inc) & 0x7FFFF;
  uint32_t last = (before_last + m.inc) & 0x7FFFF;
  // Feedback of -1 moves the phase back by one, which changes the sign only on a sign change
  // (wave phase 0 or 0x200): unless one of the last two samples sits there, the last two outputs
  // are the signs of their phases.
  auto on_sign_change = [](uint32_t phase) { return ((phase >> 9) & 0x1FF) == 0; };
  if (c.fb_mask && m.wave == opl_tables().wave[0] && n >= 2 &&
      (on_sign_change(before_last) || on_sign_change(last))) {
    // Step the outputs one by one.
    for (size_t k = 0; k < n; k++) {
      m.phase = (m.phase + m.inc) & 0x7FFFF;
      int32_t o = sign(m.phase, ((m.out + m.prev_out) >> c.fb_shift) & c.fb_mask);
      m.prev_out = m.out;
      m.out = o;
    }
    return;
  }
  if (c.fb_mask && m.wave == opl_tables().wave[0] && n == 1) {
    m.phase = last;
    int32_t o = sign(m.phase, ((m.out + m.prev_out) >> c.fb_shift) & c.fb_mask);
    m.prev_out = m.out;
    m.out = o;
    return;
  }
  m.phase = last;
  m.prev_out = n >= 2 ? sign(before_last, 0) : m.out;
  m.out = sign(m.phase, 0);
}

#ifdef OPL_HAVE_AVX2_PATH
namespace {

// Eight 16-bit table entries at the given indices (the table is read 32 bits at a time, which
// stays inside the tables: the highest index read is below the last entry).
__attribute__((target("avx2"))) inline __m256i gather16(const uint16_t* table, __m256i idx) {
  return _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(table), idx, 2),
                          _mm256_set1_epi32(0xFFFF));
}

// The DAC (see dac) of eight sums at once: the exponent counts the powers of two from 512 up
// that the magnitude reaches.
__attribute__((target("avx2"))) inline void dac8(const int32_t* sum, int16_t* out) {
  __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sum));
  v = _mm256_min_epi32(_mm256_max_epi32(v, _mm256_set1_epi32(-32768)), _mm256_set1_epi32(32767));
  __m256i magnitude = _mm256_xor_si256(v, _mm256_srai_epi32(v, 31));
  __m256i e = _mm256_setzero_si256();
  for (int bit = 9; bit < 15; bit++)
    e = _mm256_sub_epi32(e, _mm256_cmpgt_epi32(magnitude, _mm256_set1_epi32((1 << bit) - 1)));
  v = _mm256_sllv_epi32(_mm256_srav_epi32(v, e), e);
  __m128i packed = _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
}

// Output of eight operators from their wave entries and attenuations (x 8): the signed output
// entries, widened.
__attribute__((target("avx2"))) inline __m256i output8(const OplTables& t, __m256i w, __m256i att8) {
  __m256i o = _mm256_i32gather_epi32(reinterpret_cast<const int*>(t.output), _mm256_add_epi32(w, att8), 2);
  return _mm256_srai_epi32(_mm256_slli_epi32(o, 16), 16);
}

}  // namespace

bool Ym3812::avx2_available() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available && shortcuts_allowed_;
}

__attribute__((target("avx2"))) void Ym3812::dac_block_avx2(const int32_t* sum, int16_t* out, size_t n) {
  size_t k = 0;
  for (; k + 8 <= n; k += 8) dac8(sum + k, out + k);
  for (; k < n; k++) out[k] = dac(sum[k]);
}

// The melodic loop of a run outside rhythm mode with channels 0-7 side by side in the lanes of
// a vector and channel 8 on its own: the same arithmetic as channel() sample for sample.
__attribute__((target("avx2"))) void Ym3812::melodic_run_avx2(int16_t* out, size_t run, uint64_t& s) {
  constexpr int kLanes = 8;
  const OplTables& t = opl_tables();
  alignas(32) int32_t v[15][8];
  enum { kMp, kCp, kMinc, kCinc, kOut, kPrev, kMw, kCw, kFbShift, kFbMask, kAdd, kMatt, kCatt, kCarHeard, kModHeard };
  auto load_levels = [&] {
    for (int ch = 0; ch < kLanes; ch++) {
      const Channel& c = ch_[ch];
      v[kMatt][ch] = c.op[0].att8;
      v[kCatt][ch] = c.op[1].att8;
      v[kCarHeard][ch] = c.op[1].heard_mask;
      v[kModHeard][ch] = c.add_mask & c.op[0].heard_mask;
    }
  };
  for (int ch = 0; ch < kLanes; ch++) {
    const Channel& c = ch_[ch];
    v[kMp][ch] = static_cast<int32_t>(c.op[0].phase);
    v[kCp][ch] = static_cast<int32_t>(c.op[1].phase);
    v[kMinc][ch] = static_cast<int32_t>(c.op[0].inc);
    v[kCinc][ch] = static_cast<int32_t>(c.op[1].inc);
    v[kOut][ch] = c.op[0].out;
    v[kPrev][ch] = c.op[0].prev_out;
    v[kMw][ch] = static_cast<int32_t>(c.op[0].wave - t.wave[0]);
    v[kCw][ch] = static_cast<int32_t>(c.op[1].wave - t.wave[0]);
    v[kFbShift][ch] = c.fb_shift;
    v[kFbMask][ch] = c.fb_mask;
    v[kAdd][ch] = c.add_mask;
  }
  load_levels();
#define OPL_LD(k) _mm256_load_si256(reinterpret_cast<const __m256i*>(v[k]))
  __m256i mp = OPL_LD(kMp), cp = OPL_LD(kCp), minc = OPL_LD(kMinc), cinc = OPL_LD(kCinc), mout = OPL_LD(kOut), mprev = OPL_LD(kPrev);
  const __m256i mw = OPL_LD(kMw), cw = OPL_LD(kCw), fb_shift = OPL_LD(kFbShift), fb_mask = OPL_LD(kFbMask), add = OPL_LD(kAdd);
  const __m256i not_add = _mm256_xor_si256(add, _mm256_set1_epi32(-1));
  __m256i matt = OPL_LD(kMatt), catt = OPL_LD(kCatt), car_heard = OPL_LD(kCarHeard), mod_heard = OPL_LD(kModHeard);
  const __m256i phase_mask = _mm256_set1_epi32(0x7FFFF), wave_mask = _mm256_set1_epi32(0x3FF);
  // The modulators are computed after each sample's envelope step, for the carriers of the
  // sample after: channels 0-2 their modulator of this sample (heard by the carrier a sample
  // late), channels 3-7 that of the next sample. So before the first sample channels 3-7 compute
  // theirs, and after the last they keep the one before.
  const __m256i ahead = _mm256_setr_epi32(0, 0, 0, -1, -1, -1, -1, -1);
#define OPL_MODULATORS()                                                                                 \
  do {                                                                                                   \
    mp = _mm256_and_si256(_mm256_add_epi32(mp, minc), phase_mask);                                       \
    __m256i fb = _mm256_and_si256(_mm256_srav_epi32(_mm256_add_epi32(mout, mprev), fb_shift), fb_mask); \
    __m256i mi = _mm256_and_si256(_mm256_add_epi32(_mm256_srli_epi32(mp, 9), fb), wave_mask);            \
    mprev = mout;                                                                                        \
    mout = output8(t, gather16(t.wave[0], _mm256_add_epi32(mi, mw)), matt);                              \
  } while (0)
  // Lanes 0-2 from (p0, o0, q0), lanes 3-7 as they stand.
#define OPL_KEEP_FIRST_THREE(p0, o0, q0)      \
  do {                                        \
    mp = _mm256_blendv_epi8(p0, mp, ahead);   \
    mout = _mm256_blendv_epi8(o0, mout, ahead); \
    mprev = _mm256_blendv_epi8(q0, mprev, ahead); \
  } while (0)
  {
    __m256i p0 = mp, o0 = mout, q0 = mprev;
    OPL_MODULATORS();
    OPL_KEEP_FIRST_THREE(p0, o0, q0);
  }
  Channel& c8 = ch_[8];
  for (size_t k = 0; k < run; k++, s++) {
    cp = _mm256_and_si256(_mm256_add_epi32(cp, cinc), phase_mask);
    __m256i ci = _mm256_and_si256(_mm256_add_epi32(_mm256_srli_epi32(cp, 9), _mm256_and_si256(mout, not_add)), wave_mask);
    __m256i co = output8(t, gather16(t.wave[0], _mm256_add_epi32(ci, cw)), catt);
    __m256i sum = _mm256_add_epi32(_mm256_and_si256(co, car_heard), _mm256_and_si256(mout, mod_heard));
    __m128i h = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    h = _mm_add_epi32(h, _mm_shuffle_epi32(h, 0x4E));
    h = _mm_add_epi32(h, _mm_shuffle_epi32(h, 0xB1));
    int32_t mix = _mm_cvtsi128_si32(h);
    {  // channel 8
      Operator& m = c8.op[0];
      Operator& car = c8.op[1];
      m.phase = (m.phase + m.inc) & 0x7FFFF;
      car.phase = (car.phase + car.inc) & 0x7FFFF;
      int32_t f = ((m.out + m.prev_out) >> c8.fb_shift) & c8.fb_mask;
      int32_t o = opl_operator_output(t, m.wave, (m.phase >> 9) + f, m.att8);
      m.prev_out = m.out;
      m.out = o;
      int32_t co8 = opl_operator_output(t, car.wave, (car.phase >> 9) + (o & ~c8.add_mask), car.att8);
      mix += (co8 & car.heard_mask) + (o & c8.add_mask & m.heard_mask);
    }
    bool levels_may_change = levels_pending_ || (s & 1 ? half_steps_due_ : static_cast<int32_t>(eg_next_ - (eg_counter_ + 1)) <= 0);
    if (levels_pending_) take_pending_levels();
    if (!(s & 1)) idle_or_envelope_clock();
    else if (half_steps_due_) take_half_steps();
    if (levels_may_change) {
      load_levels();
      matt = OPL_LD(kMatt);
      catt = OPL_LD(kCatt);
      car_heard = OPL_LD(kCarHeard);
      mod_heard = OPL_LD(kModHeard);
    }
    if (k + 1 < run) {
      OPL_MODULATORS();
    } else {
      __m256i p0 = mp, o0 = mout, q0 = mprev;
      OPL_MODULATORS();
      // Lanes 3-7 back to their modulators of this sample.
      __m256i p1 = mp, o1 = mout, q1 = mprev;
      mp = p0, mout = o0, mprev = q0;
      OPL_KEEP_FIRST_THREE(p1, o1, q1);
    }
    if (out) out[k] = dac(melodic_held_);
    melodic_held_ = mix;
  }
#define OPL_ST(k, x) _mm256_store_si256(reinterpret_cast<__m256i*>(v[k]), x)
  OPL_ST(kMp, mp);
  OPL_ST(kCp, cp);
  OPL_ST(kOut, mout);
  OPL_ST(kPrev, mprev);
#undef OPL_ST
#undef OPL_LD
#undef OPL_MODULATORS
#undef OPL_KEEP_FIRST_THREE
  for (int ch = 0; ch < kLanes; ch++) {
    Channel& c = ch_[ch];
    c.op[0].phase = static_cast<uint32_t>(v[kMp][ch]);
    c.op[1].phase = static_cast<uint32_t>(v[kCp][ch]);
    c.op[0].out = v[kOut][ch];
    c.op[0].prev_out = v[kPrev][ch];
  }
}
#endif

bool Ym3812::shortcuts_allowed_ = true;

void Ym3812::allow_shortcuts(bool allowed) { shortcuts_allowed_ = allowed; }

void Ym3812::dac_block(const int32_t* sum, int16_t* out, size_t n) {
#ifdef OPL_HAVE_AVX2_PATH
  if (avx2_available()) {
    dac_block_avx2(sum, out, n);
    return;
  }
#endif
  for (size_t k = 0; k < n; k++) out[k] = dac(sum[k]);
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

    // Channels silent for the whole run are not computed sample by sample (they add exactly 0);
    // their phases and modulator memory are brought up to date after it. In rhythm mode the
    // bass drum is such a channel too, and the tom-tom an operator of its own.
    const int whole_channels = rhythm_ ? 7 : 9;
    uint32_t quiet = 0;
    for (int ch = 0; ch < whole_channels; ch++)
      if (quiet_for_run(ch_[ch].op[0]) && quiet_for_run(ch_[ch].op[1])) quiet |= 1u << ch;
    bool tom_quiet = rhythm_ && quiet_for_run(ch_[8].op[0]);
    // The vector loop computes every melodic channel outside rhythm mode; it pays unless most
    // are silent. In rhythm mode it does not pay: with six channels and the bass drum and
    // tom-tom in its lanes it took 1.2-1.4x the plain loop's time (its table gathers cost more
    // than the loads of the plain loop, and its feedback chain runs through two of them).
    [[maybe_unused]] bool vector_loop = false;  // only read where the vector path is built
#ifdef OPL_HAVE_AVX2_PATH
    if (!rhythm_ && __builtin_popcount(quiet) <= whole_channels / 2 && avx2_available()) {
      vector_loop = true;
      quiet = 0;
    }
#endif
    if (!shortcuts_allowed_) {
      quiet = 0;
      tom_quiet = false;
    }

    // One melodic channel: the modulator (with feedback) and the carrier, FM or additive.
    // Measured against the renders of the die model: the carriers of channels 0-2 come round
    // before their modulators in the chip's sample, so they are modulated (or, additive, joined)
    // by the modulator's output of the sample before; the other channels by that of the same
    // sample. The modulators of channels 0-2 are computed after the sample's envelope step, so
    // a new envelope level reaches them a sample before it reaches their carriers (in the
    // chaos of a loud modulator with full feedback a sample's difference there grows into a
    // different sound).
    auto modulator = [&t](Channel& c) -> int32_t {
      Operator& m = c.op[0];
      // The phase generators step before the operators read them (their 19 bits are masked
      // after the run: the wave index keeps only the low 10 bits of phase >> 9).
      m.phase += m.inc;
      int32_t fb = ((m.out + m.prev_out) >> c.fb_shift) & c.fb_mask;
      int32_t mo = opl_operator_output(t, m.wave, (m.phase >> 9) + fb, m.att8);
      m.prev_out = m.out;
      m.out = mo;
      return mo;
    };
    auto carrier = [&t](Channel& c, int32_t mo) -> int32_t {
      Operator& car = c.op[1];
      car.phase += car.inc;
      int32_t co = opl_operator_output(t, car.wave, (car.phase >> 9) + (mo & ~c.add_mask), car.att8);
      return (co & car.heard_mask) + (mo & c.add_mask & c.op[0].heard_mask);
    };
    auto channel = [&](Channel& c) { return carrier(c, modulator(c)); };
    // Channels 0-2 in two halves: the carriers before the envelope step, the modulators after.
    auto late_carriers = [&](uint32_t skip) {
      int32_t mix = 0;
      for (int ch = 0; ch < 3; ch++)
        if (!(skip >> ch & 1)) mix += carrier(ch_[ch], ch_[ch].op[0].out);
      return mix;
    };
    auto late_modulators = [&](uint32_t skip) {
      for (int ch = 0; ch < 3; ch++)
        if (!(skip >> ch & 1)) modulator(ch_[ch]);
    };
    if (!rhythm_) {
      // With every channel sounding, the plain loop (no test per channel).
      auto melodic_sample = [&](auto some_quiet) {
        for (size_t k = 0; k < run; k++, s++) {
          const uint32_t skip = decltype(some_quiet)::value ? quiet : 0;
          int32_t mix = late_carriers(skip);
          for (int ch = 3; ch < 9; ch++)
            if (!decltype(some_quiet)::value || !(quiet >> ch & 1)) mix += channel(ch_[ch]);
          if (levels_pending_) take_pending_levels();
          if (!(s & 1)) idle_or_envelope_clock();
          else if (half_steps_due_) take_half_steps();
          late_modulators(skip);
          if (out) out[i + k] = dac(melodic_held_);
          melodic_held_ = mix;
        }
      };
#ifdef OPL_HAVE_AVX2_PATH
      if (vector_loop) melodic_run_avx2(out ? out + i : nullptr, run, s);
      else
#endif
      if (quiet) melodic_sample(std::true_type{});
      else melodic_sample(std::false_type{});
      noise_steps_ += run;  // the noise only matters in rhythm mode: jumped on when it starts
    } else {
      const bool join_halves = shortcuts_allowed_;
      int32_t sums[64];  // the mix of each sample, put through the DAC after the run
      for (size_t k = 0; k < run; k++, s++) {
        // Where this sample's envelope step changes no level (most samples), channels 0-2's
        // modulators come out the same before it as after it: each channel goes in one piece.
        const bool levels_may_change =
            levels_pending_ || (s & 1 ? half_steps_due_ : static_cast<int32_t>(eg_next_ - (eg_counter_ + 1)) <= 0);
        const bool halves = levels_may_change || !join_halves;
        int32_t mix = 0;
        if (halves) {
          mix = late_carriers(quiet);
        } else {
          for (int ch = 0; ch < 3; ch++) {
            if (quiet >> ch & 1) continue;
            mix += carrier(ch_[ch], ch_[ch].op[0].out);
            modulator(ch_[ch]);
          }
        }
        for (int ch = 3; ch < 6; ch++)
          if (!(quiet >> ch & 1)) mix += channel(ch_[ch]);
        // The melodic channels are heard a sample after they are computed, the drums at once.
        int32_t melodic = mix;
        mix = melodic_held_;
        melodic_held_ = melodic;
        Operator& hh = ch_[7].op[0];
        Operator& cy = ch_[8].op[1];
        uint32_t hh_before = hh.phase;
        uint32_t cy_before = cy.phase;
        int32_t drums = 0;
        if (!(quiet >> 6 & 1)) {
          for (auto& o : ch_[6].op) o.phase += o.inc;
          drums += bass_drum_sample(ch_[6]);
        }
        for (auto& o : ch_[7].op) o.phase += o.inc;
        cy.phase += cy.inc;
        if (!tom_quiet) {
          Operator& tt = ch_[8].op[0];
          tt.phase += tt.inc;
          drums += tom_sample(tt);
        }
        drums += noise_drums_sample(hh, ch_[7].op[1], cy, noise_, hh_before, cy_before);
        noise_ = noise_sample_step(noise_);
        if (levels_pending_) take_pending_levels();
        if (!(s & 1)) idle_or_envelope_clock();
        else if (half_steps_due_) take_half_steps();
        if (halves) late_modulators(quiet);
        // Rhythm outputs count twice in the mix.
        sums[k] = mix + drums * 2;
      }
      if (out) dac_block(sums, out + i, run);
    }
    for (auto& c : ch_)
      for (auto& o : c.op) o.phase &= 0x7FFFF;
    for (int ch = 0; ch < whole_channels; ch++)
      if (quiet >> ch & 1) advance_quiet_channel(ch_[ch], run);
    if (tom_quiet) advance_quiet_tom(run);
    sample_ = s;
    if (late_pending_) catch_up_late_slots();
    i += run;
  }
}

}  // namespace pc
