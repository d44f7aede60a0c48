// Our YM3812 (OPL2) FM synthesis chip: 9 two-operator channels (or 6 plus five rhythm drums),
// four waveforms, envelope generator, tremolo and vibrato, two timers and the status port.
//
// The chip has no clock of its own: the host clocks it by asking for samples (generate) and
// writes registers between samples. One sample is 72 master clocks of 3,579,545 Hz, which is
// exactly 24 cycles of the PC's 1,193,180 Hz PIT input clock (both come from one 14.318 MHz
// crystal, divided by 4 and by 12).
#pragma once
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace pc {

// Sample rate written into WAV headers (the chip's rate is 49,715.9 Hz).
constexpr int kOplSampleRate = 49716;
// PIT input cycles per chip sample.
constexpr uint64_t kOplCyclesPerSample = 24;

// The two timers and the status register (registers 2, 3 and 4). They count chip samples:
// timer 1 ticks once every 4 samples, timer 2 once every 16, from a prescaler that runs freely
// with the chip's sample count. Advancing is O(1) in the number of samples, so a card can keep
// the status port exact for any bus time without rendering audio.
class OplTimers {
 public:
  OplTimers() { reset(); }
  void reset();
  // Register 2 (timer 1 preset), 3 (timer 2 preset) or 4 (control); other registers ignored.
  void write(uint8_t reg, uint8_t value);
  // Runs the samples from_sample .. from_sample + n - 1; returns how many times timer 1
  // overflowed meanwhile.
  uint64_t advance(uint64_t from_sample, uint64_t n);
  // How many samples after from_sample timer 1 next overflows (0 = while processing
  // from_sample itself); kNever when it is stopped.
  uint64_t samples_to_t1_overflow(uint64_t from_sample) const { return samples_to_overflow(0, from_sample); }
  // The same for timer 1 (0) or timer 2 (1).
  uint64_t samples_to_overflow(int timer, uint64_t from_sample) const;
  // With the timers advanced to the start of from_sample: the first sample whose status reads
  // (after advancing to it) can differ from status() now, or kNever while no unmasked running
  // timer has its flag still to set. Only a register write changes the status before then.
  uint64_t status_steady_until(uint64_t from_sample) const;
  // Status port: 0x80 IRQ, 0x40 timer 1 flag, 0x20 timer 2 flag.
  uint8_t status() const;

  static constexpr uint64_t kNever = ~uint64_t{0};

 private:
  struct Timer {
    uint8_t preset;   // value loaded at start and at each overflow
    uint8_t count;    // the up-counter
    bool running;     // started by register 4
    bool masked;      // register 4 mask bit: overflows set no flag
    bool flag;        // overflow flag shown in the status port
  };
  // Runs ticks of one timer; returns its overflows.
  static uint64_t run(Timer& t, uint64_t ticks);
  // Timer 1 (80 us ticks) and timer 2 (320 us ticks).
  Timer timer_[2];
};

// The chip's ROM tables in the form the operators use them.
struct OplTables {
  // Bit of a wave entry that marks the wave's negative half.
  static constexpr uint16_t kNegative = 0x2000;
  // Waveform w at 10-bit phase p: log-sine attenuation (256 = 6 dB), 0x1000 for silence, with
  // kNegative set on the negative half.
  uint16_t wave[4][1024];
  // Output for a wave entry plus a total log attenuation x (envelope x 8), the sign bit
  // included: the exponential ROM with its implicit leading bit, shifted down by whole octaves,
  // and its bitwise complement on the negative half. One lookup gives the operator's output.
  int16_t output[2 * kNegative];
};
const OplTables& opl_tables();

// Output of one operator at 10-bit phase `phase` (modulation included) with total attenuation
// att8 (9 bits, times 8): the magnitude, complemented on the wave's negative half.
inline int32_t opl_operator_output(const OplTables& t, const uint16_t* wave, uint32_t phase, uint32_t att8) {
  return t.output[wave[phase & 0x3FF] + att8];
}
// Whether a wave entry is on the wave's negative half (where a fully attenuated operator puts
// out -1).
inline bool opl_wave_negative(uint16_t w) { return (w & OplTables::kNegative) != 0; }

class Ym3812 {
 public:
  Ym3812();
  // Power-on state: every register 0, every operator silent, timers stopped, counters at 0.
  void reset();
  // A register write; it takes effect from the next generated sample.
  void write(uint8_t reg, uint8_t value) { write(reg, value, 0.0); }
  // A write that reaches the chip `offset` samples after the start of the next sample (0 to
  // kLatestTurn). The chip works through its 18 operator slots one after the other, each at
  // its own time within a sample (see slot_turn); a slot whose turn in the next sample comes
  // before the write sees it one sample later (operator and channel registers; the others
  // act at once).
  void write(uint8_t reg, uint8_t value, double offset);
  // When slot s takes in the registers for a sample, in samples from the sample's start.
  static double slot_turn(int slot);
  static constexpr double kLatestTurn = 0.37 + 17.0 / 18;
  // For a write at time `at` (in samples since reset): the sample to write it before and the
  // offset to give it, so that every slot sees it at its first turn after `at`.
  static uint64_t write_sample(double at) {
    double k = std::floor(at - kLatestTurn) + 1;
    return k < 0 ? 0 : static_cast<uint64_t>(k);
  }
  static constexpr int kSlots = 18;
  // Last value written to a register.
  uint8_t reg(uint8_t r) const { return regs_[r]; }
  // The status port (timer flags and IRQ bit; the low five bits read 0).
  uint8_t read_status() const { return timers_.status(); }
  // Generates n samples (16-bit, as the DAC puts them out); out may be null to let time pass
  // without keeping the sound.
  void generate(int16_t* out, size_t n);
  // Samples generated since reset.
  uint64_t sample_count() const { return sample_; }

  // Whether the chip puts out exact 0 now and goes on doing so until a register write: every
  // operator fully off and none about to attack, no key or write still to take effect, no
  // composite sine mode keying on timer overflows.
  bool is_silent() const;
  // Lets `samples` samples pass without their sound, exactly as generate(nullptr, samples)
  // would: phase generators, LFOs, envelope counter, noise register and timers end where a
  // straight render leaves them, and the samples made afterwards are the same. While the chip
  // is silent this takes O(log samples) time; otherwise it renders the samples.
  void advance_silent(uint64_t samples);

  // Whether the sample loop may take its shortcuts (the default): the vector unit where the
  // processor has one, the channels and drums silent through a run left out of it, and channels
  // 0-2 computed in one piece where the envelope step between their halves changes nothing. With
  // false every chip computes every operator of every sample in the plain loop, for comparing
  // the two.
  static void allow_shortcuts(bool allowed);

 private:
  enum EgState : uint8_t { kAttack, kDecay, kSustain, kRelease };

  struct Operator {
    uint32_t phase;        // 19-bit phase accumulator; the top 10 bits are the wave phase
    uint32_t inc;          // phase increment per sample, vibrato included
    uint8_t mult2;         // twice the multiplier the phase generator uses
    uint16_t env;          // envelope attenuation, 9 bits, 0.1875 dB a unit
    EgState state;         // envelope stage
    uint32_t eg_due;       // next envelope clock at which this operator can change
    uint8_t half_step;     // second half of a fast rate's step, taken at the sample after its clock
    bool clock_held;       // keyed on in a clock's sample: that clock leaves the envelope alone
    bool level_late;       // channels 6-8: a new envelope level reaches the output a sample later
    bool fast_steps_late;  // channels 0-2 modulators: a step at rate 48 or more shows a sample later
    bool level_pending;    // a new envelope level waits for the next sample (level_late)
    bool keyed;            // key state seen at the last sample
    bool key_on_waited;    // a rhythm drum's key-on put off by a sample (see key_on_waits)
    uint8_t key_src;       // key sources: 1 channel key, 2 rhythm drum key, 4 CSM
    int32_t out;           // output of this sample (13-bit signed)
    int32_t prev_out;      // output of the sample before (feedback)
    // Derived from the registers:
    uint16_t base_att;     // TL x 4 + KSL attenuation
    uint16_t att8;         // total attenuation (envelope, level, tremolo) x 8, as the output uses it
    int32_t heard_mask;    // -1 while the envelope is above silence, 0 when fully off (adds nothing)
    uint8_t rate[4];       // effective envelope rate for each stage (0 = frozen)
    uint8_t sl;            // sustain level in units of 16 (SL 15 -> 31)
    bool am;               // tremolo on
    bool vib;              // vibrato on
    const uint16_t* wave;  // current waveform table
  };

  struct Channel {
    Operator op[2];        // modulator, carrier
    uint16_t fnum;         // 10-bit F-number
    uint8_t block;         // octave 0..7
    uint8_t fb_shift;      // 9 - FB (0 without feedback)
    int32_t fb_mask;       // -1 with feedback, 0 without
    bool additive;         // connection bit: outputs added instead of FM
    int32_t add_mask;      // -1 additive (modulator heard), 0 FM (modulator modulates)
  };

  // Register decoding (opl3812_registers.cpp).
  Operator* op_at(uint8_t offset, int* channel);
  void update_op(int ch, int slot);
  void update_channel(int ch);
  uint32_t increment(int ch, int slot, int pos) const;
  void update_increment(int ch, int slot);
  void update_keys();
  void write_now(uint8_t reg, uint8_t value);
  void catch_up_late_slots();
  void hold_carrier_mult(uint8_t reg, uint8_t value, double offset);
  uint8_t op_reg(int ch, int slot, uint8_t base) const;

  // Envelope generator (opl3812_envelope.cpp).
  void key_on(Operator& o);
  // Measured against the renders of the die model: in rhythm mode a drum operator whose attack
  // is not instant (rate below 60) starts a sample after the key edge, as does the bass drum's
  // carrier keyed while it still sounds; a melodic key-on and an instant drum attack from
  // silence start at the edge.
  bool key_on_waits(const Channel& c, const Operator& o) const {
    if (!rhythm_ || &c < &ch_[6]) return false;
    return o.rate[kAttack] < 60 || (&c == &ch_[6] && &o == &c.op[1] && o.env != 0x1FF);
  }
  void key_off(Operator& o);
  void envelope_clock();
  // An envelope clock: most change nothing and only count.
  void idle_or_envelope_clock() {
    if (static_cast<int32_t>(eg_next_ - (eg_counter_ + 1)) > 0) count_envelope_clock();
    else envelope_clock();
  }
  // One clock on the envelope counter and on the skipping count (see eg_skipped_).
  void count_envelope_clock() {
    eg_counter_++;
    if (!((eg_counter_ + eg_skipped_) & (kSkipPeriod - 1))) eg_skipped_++;
  }
  // Counts clocks on the envelope counter and on the skipping count (see eg_skipped_).
  void count_envelope_clocks(uint32_t clocks);
  // Whether an operator's envelope goes by the skipping count (see eg_skipped_).
  bool on_skipping_count(const Operator& o) const { return !(rhythm_ && &o >= &ch_[6].op[0]); }
  // The count an operator's envelope goes by at counter, and at the next clock.
  uint32_t envelope_count(const Operator& o, uint32_t counter) const {
    return on_skipping_count(o) ? counter + eg_skipped_ : counter;
  }
  uint32_t next_envelope_count(const Operator& o) const;
  void step_envelope(Operator& o, uint32_t counter);
  void take_half_steps();
  void take_pending_levels();
  void apply_step(Operator& o, int step);

  // Skipping silence (opl3812_silence.cpp).
  uint32_t phase_advance(int ch, int slot, uint64_t from_sample, uint64_t n) const;
  bool settles_in_window(int ch) const;

  // Operators, rhythm and mixing (opl3812_operators.cpp).
  void generate_run(int16_t* out, size_t n);
  // An operator that stays silent through a run of samples: fully off, already heard so, and not
  // attacking (only a key-on or a register write, both between runs, wakes it).
  static bool quiet_for_run(const Operator& o) {
    return o.heard_mask == 0 && !o.level_pending && (o.state != kAttack || o.rate[kAttack] == 0);
  }
  void advance_quiet_channel(Channel& c, size_t n);
  void advance_quiet_tom(size_t n);
  // The melodic loop of a run outside rhythm mode on the vector unit, where the processor has
  // one (x86-64 with AVX2).
  static bool avx2_available();
  static bool shortcuts_allowed_;  // see allow_shortcuts
  void melodic_run_avx2(int16_t* out, size_t run, uint64_t& s);
  // The DAC of n sums of the mix (on the vector unit where there is one).
  static void dac_block(const int32_t* sum, int16_t* out, size_t n);
  static void dac_block_avx2(const int32_t* sum, int16_t* out, size_t n);
  // The rhythm drums of one sample, each as heard (before the mix doubles them).
  static int32_t bass_drum_sample(Channel& bd);
  static int32_t tom_sample(Operator& tt);
  static int32_t noise_drums_sample(Operator& hh, const Operator& sd, const Operator& cy, uint32_t noise,
                                    uint32_t hh_phase_before, uint32_t cy_phase_before);
  void catch_up_noise();
  void refresh_vibrato();
  void refresh_attenuation();
  // Total attenuation of an operator, clamped to 9 bits, times 8, and whether the mix hears it:
  // an operator whose envelope is fully off (0x1FF) adds exactly 0 to the output, while its
  // waveform's negative half would still give -1 to a carrier it modulates.
  void update_att(Operator& o) const {
    uint32_t att = o.env + o.base_att + (o.am ? am_att_ : 0);
    o.att8 = static_cast<uint16_t>((att > 0x1FF ? 0x1FF : att) << 3);
    o.heard_mask = o.env == 0x1FF ? 0 : -1;
  }

  // The tremolo and vibrato counters run this many samples ahead of the sample count (measured
  // against the renders of the die model: their steps come that much earlier after a reset).
  static constexpr uint64_t kLfoLead = 41;

  uint8_t regs_[256];      // every register as last written
  Channel ch_[9];          // the channels and their operators
  OplTimers timers_;       // timers and status flags
  uint64_t sample_;        // samples generated since reset: drives the LFOs and prescalers
  uint32_t eg_counter_;    // envelope clock counter (one count every other sample)
  // Multiples of 2^18 that the count of every operator but the rhythm drums has passed over
  // (it goes from one below to one above in a clock): that count is eg_counter_ + eg_skipped_.
  // Measured against the renders of the die model: from the 2^18th clock on, melodic envelopes
  // step a clock earlier than a plain count gives; the rhythm drums do not.
  uint32_t eg_skipped_;
  // The skipping count passes over each multiple of this.
  static constexpr uint32_t kSkipPeriod = 1u << 18;
  uint32_t eg_next_;       // earliest eg_due of all operators: clocks before it change nothing
  bool half_steps_due_;    // some operator takes the second half of its step at the next sample
  bool levels_pending_;    // some operator of channels 6-8 has a new level for the next sample
  // Wakes an operator's envelope at the next clock (its stage, rates or sustain level changed).
  void wake_envelope(Operator& o) {
    o.eg_due = eg_counter_;
    eg_next_ = eg_counter_;
  }
  // The melodic channels' sum of the sample before (measured against the renders of the die
  // model: the melodic channels reach the output a sample after they are computed, the rhythm
  // drums in the sample itself; so the two line up as on the die).
  int32_t melodic_held_;
  uint32_t noise_;         // 23-bit noise shift register at the start of the sample
  uint64_t noise_steps_;   // steps the noise owes for samples made outside rhythm mode
  uint8_t vib_pos_;        // vibrato step the increments were last computed for
  uint32_t am_att_;        // tremolo attenuation of the current sample
  bool att_dirty_;         // a register or the tremolo changed: recompute every att8
  bool late_pending_;      // some operators still run on the registers before a split write
  // Writes to registers outside the slots that wait for the next sample.
  struct LateWrite {
    uint8_t reg, value;
  };
  static constexpr int kMaxLateGlobals = 16;
  LateWrite late_globals_[kMaxLateGlobals];
  int late_globals_count_;
  // Multiplier writes on their way to a carrier's phase generator, which takes them one sample
  // after the carrier's turn: the channel, the new M2 and the first sample that uses it.
  struct HeldMult {
    uint8_t ch, mult2;
    uint64_t due;
  };
  HeldMult held_mult_[kMaxLateGlobals];
  int held_mult_count_;
  bool keys_dirty_;        // a key source changed: look for key edges before the next sample
  bool rhythm_;            // register 0xBD bit 5
};

// Renders a register stream (the VOQ music format: a 2-byte little-endian PIT divisor D, 0 meaning
// 65,536, then 3-byte records of register and 16-bit little-endian value; register 255 waits
// `value` ticks of D / 1,193,180 s, any other register gets the low byte of the value) from a
// freshly reset chip. After the waits so far the render has floor(ticks x D x 49716 / 1193180)
// samples; the n-th write after a wait reaches the chip write_us x n microseconds later, on the
// grid of that sample count plus the time within the sample (each operator slot takes it in at
// its turn, see Ym3812::write); the first of them delay_us after the wait. A cut final record is
// ignored. Returns false (and renders nothing) if the stream has no divisor.
bool opl_render_stream(const uint8_t* data, size_t size, double write_us, std::vector<int16_t>* out,
                       double delay_us = 0);

// The same render handed out a block at a time (at most kOplStreamBlock samples each), so that
// a long stream needs no more memory than a block: sink takes each block in order and returns
// false to stop the render there.
constexpr size_t kOplStreamBlock = 65536;
bool opl_render_stream(const uint8_t* data, size_t size, double write_us,
                       const std::function<bool(const int16_t* samples, size_t count)>& sink, double delay_us = 0);

}  // namespace pc
