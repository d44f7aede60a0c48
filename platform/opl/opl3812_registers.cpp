// YM3812 register decoding: the register map, its named accessors, and what a write changes.
//
//  Register    Bits   Meaning
//  0x01        5      WSE   wave select enable (0xE0-0xF5 writable only while set)
//  0x02        7-0    T1    timer 1 preset (80 us ticks)
//  0x03        7-0    T2    timer 2 preset (320 us ticks)
//  0x04        7      RST   clear both flags and the IRQ (other bits of the write ignored)
//              6, 5   MT1, MT2  mask timer 1 / timer 2
//              1, 0   ST2, ST1  start (1) or stop (0) timer 2 / timer 1
//  0x08        7      CSM   timer 1 overflow keys on every channel
//              6      NTS   note select: key code from F-number bit 8 (1) or bit 9 (0)
//  0x20-0x35   7      AM    tremolo
//              6      VIB   vibrato
//              5      EGT   envelope type: 1 holds the sustain level
//              4      KSR   key scale rate
//              3-0    MULT  frequency multiplier
//  0x40-0x55   7-6    KSL   key scale level (0, 3, 1.5, 6 dB per octave)
//              5-0    TL    total level, 0.75 dB a unit
//  0x60-0x75   7-4    AR    attack rate
//              3-0    DR    decay rate
//  0x80-0x95   7-4    SL    sustain level, 3 dB a unit (15 = 93 dB)
//              3-0    RR    release rate
//  0xA0-0xA8   7-0    FNUM  F-number, low 8 bits
//  0xB0-0xB8   5      KON   key on
//              4-2    BLOCK octave
//              1-0    FNUM  F-number, high 2 bits
//  0xBD        7      DAM   tremolo depth: 4.8 dB (1) or 1 dB (0)
//              6      DVB   vibrato depth: 14 cents (1) or 7 cents (0)
//              5      RHY   rhythm mode
//              4-0    BD SD TOM CY HH   drum keys
//  0xC0-0xC8   3-1    FB    modulator feedback
//              0      CNT   connection: 0 FM, 1 additive
//  0xE0-0xF5   1-0    WS    waveform
//
// Operator registers (0x20-0x95, 0xE0-0xF5) are addressed by offsets 0x00-0x15 without 0x06,
// 0x07, 0x0E, 0x0F; channel c has its modulator at offset (c % 3) + 8 (c / 3) and its carrier
// 3 above.
#include <algorithm>
#include <cstring>

#include "platform/opl/opl3812.h"
#include "platform/opl/opl3812_noise.h"

namespace pc {

namespace {

// One field of the register map: a register (or the first of a bank), its low bit and width.
struct Field {
  uint8_t base;
  uint8_t shift;
  uint8_t width;
  constexpr uint8_t get(uint8_t value) const { return (value >> shift) & ((1u << width) - 1); }
};

constexpr Field kWse{0x01, 5, 1};
[[maybe_unused]] constexpr Field kCsm{0x08, 7, 1};
constexpr Field kNts{0x08, 6, 1};
constexpr Field kAm{0x20, 7, 1};
constexpr Field kVib{0x20, 6, 1};
constexpr Field kEgt{0x20, 5, 1};
constexpr Field kKsr{0x20, 4, 1};
constexpr Field kMult{0x20, 0, 4};
constexpr Field kKsl{0x40, 6, 2};
constexpr Field kTl{0x40, 0, 6};
constexpr Field kAr{0x60, 4, 4};
constexpr Field kDr{0x60, 0, 4};
constexpr Field kSl{0x80, 4, 4};
constexpr Field kRr{0x80, 0, 4};
constexpr Field kFnumLo{0xA0, 0, 8};
constexpr Field kKon{0xB0, 5, 1};
constexpr Field kBlock{0xB0, 2, 3};
constexpr Field kFnumHi{0xB0, 0, 2};
[[maybe_unused]] constexpr Field kDam{0xBD, 7, 1};
constexpr Field kDvb{0xBD, 6, 1};
constexpr Field kRhy{0xBD, 5, 1};
constexpr Field kDrums{0xBD, 0, 5};
constexpr Field kFb{0xC0, 1, 3};
constexpr Field kCnt{0xC0, 0, 1};
constexpr Field kWs{0xE0, 0, 2};

// Operator register offset 0x00-0x15 -> channel, or -1 for the unused offsets.
constexpr int8_t kOffsetChannel[22] = {0, 1, 2, 0, 1, 2, -1, -1, 3, 4, 5, 3, 4, 5, -1, -1,
                                       6, 7, 8, 6, 7, 8};

// Twice the frequency multiplier, for MULT 0..15.
constexpr uint8_t kMult2[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};

// Key scale level in units of 0.09375 dB at block 8, by the top 4 bits of the F-number.
constexpr uint8_t kKslTable[16] = {0, 32, 40, 45, 48, 51, 53, 55, 56, 58, 59, 60, 61, 62, 63, 64};
// Right shift of that attenuation for register KSL 0..3 (0, 3, 1.5, 6 dB per octave).
constexpr int kKslShift[4] = {-1, 1, 2, 0};

// Drum key bits of register 0xBD for each rhythm operator: channel 6 both (bass drum), channel 7
// modulator hi-hat and carrier snare, channel 8 modulator tom and carrier cymbal.
constexpr uint8_t kDrumBit[3][2] = {{0x10, 0x10}, {0x01, 0x08}, {0x04, 0x02}};

}  // namespace

uint8_t Ym3812::op_reg(int ch, int slot, uint8_t base) const {
  return regs_[base + (ch % 3) + 8 * (ch / 3) + 3 * slot];
}

Ym3812::Operator* Ym3812::op_at(uint8_t offset, int* channel) {
  if (offset >= 22 || kOffsetChannel[offset] < 0) return nullptr;
  *channel = kOffsetChannel[offset];
  int slot = (offset % 8) >= 3 ? 1 : 0;
  return &ch_[*channel].op[slot];
}

Ym3812::Ym3812() { reset(); }

void Ym3812::reset() {
  std::memset(regs_, 0, sizeof regs_);
  for (auto& c : ch_) {
    c = Channel{};
    for (auto& o : c.op) {
      o = Operator{};
      o.env = 0x1FF;
      o.state = kRelease;
      o.wave = opl_tables().wave[0];
      o.mult2 = kMult2[0];
      o.level_late = &c >= &ch_[6];
      o.fast_steps_late = &c < &ch_[3] && &o == &c.op[0];
    }
  }
  timers_.reset();
  sample_ = 0;
  eg_counter_ = 4;
  eg_skipped_ = 0;
  eg_next_ = eg_counter_;
  half_steps_due_ = false;
  levels_pending_ = false;
  // The noise register starts at 1 and has stepped 730 times by the first sample (measured
  // against the renders of the die model, like the LFOs' lead).
  noise_ = noise_jump(1, 730);
  noise_steps_ = 0;
  melodic_held_ = 0;
  vib_pos_ = 0;
  keys_dirty_ = false;
  late_pending_ = false;
  late_globals_count_ = 0;
  held_mult_count_ = 0;
  am_att_ = 0;
  att_dirty_ = true;
  rhythm_ = false;
  for (int ch = 0; ch < 9; ch++) update_channel(ch);
}

// Phase increment of one operator from its channel's F-number and block, at vibrato step pos.
uint32_t Ym3812::increment(int ch, int slot, int pos) const {
  const Channel& c = ch_[ch];
  const Operator& o = c.op[slot];
  int fnum = c.fnum;
  if (o.vib) {
    // Vibrato: an 8-step pattern adding (fnum >> 7) x {0, 1/2, 1, 1/2, 0, -1/2, -1, -1/2},
    // halved again at the shallow depth.
    int range = fnum >> 7;
    int delta = (pos & 3) == 2 ? range : (pos & 1) ? range >> 1 : 0;
    if (!kDvb.get(regs_[kDvb.base])) delta >>= 1;
    if (pos >= 4) delta = -delta;
    fnum += delta;
  }
  uint32_t base = (static_cast<uint32_t>(fnum) << c.block) >> 1;
  return (base * o.mult2) >> 1;
}

// The increment for the vibrato step of the current sample.
void Ym3812::update_increment(int ch, int slot) { ch_[ch].op[slot].inc = increment(ch, slot, vib_pos_); }

// Everything an operator derives from its registers and its channel's pitch.
void Ym3812::update_op(int ch, int slot) {
  Channel& c = ch_[ch];
  Operator& o = c.op[slot];
  uint8_t r20 = op_reg(ch, slot, 0x20);
  uint8_t r40 = op_reg(ch, slot, 0x40);
  uint8_t r60 = op_reg(ch, slot, 0x60);
  uint8_t r80 = op_reg(ch, slot, 0x80);

  o.am = kAm.get(r20);
  o.vib = kVib.get(r20);
  // A carrier's multiplier arrives through hold_carrier_mult.
  if (slot == 0) o.mult2 = kMult2[kMult.get(r20)];
  update_increment(ch, slot);

  // Key scale level: attenuation rising with pitch.
  int ksl = 0;
  int ksl_reg = kKsl.get(r40);
  if (ksl_reg) {
    int v = kKslTable[c.fnum >> 6] * 4 - (8 - c.block) * 32;
    ksl = std::max(v, 0) >> kKslShift[ksl_reg];
  }
  o.base_att = static_cast<uint16_t>(kTl.get(r40) * 4 + ksl);

  // Envelope rates: 4 x R plus the key scale offset, R = 0 frozen.
  int keycode = c.block * 2 + ((c.fnum >> (kNts.get(regs_[kNts.base]) ? 8 : 9)) & 1);
  int offset = kKsr.get(r20) ? keycode : keycode >> 2;
  auto rate = [offset](int r) { return static_cast<uint8_t>(r ? std::min(63, 4 * r + offset) : 0); };
  o.rate[kAttack] = rate(kAr.get(r60));
  o.rate[kDecay] = rate(kDr.get(r60));
  o.rate[kRelease] = rate(kRr.get(r80));
  o.rate[kSustain] = kEgt.get(r20) ? 0 : o.rate[kRelease];
  int sl = kSl.get(r80);
  o.sl = static_cast<uint8_t>(sl == 15 ? 31 : sl);
  wake_envelope(o);
}

void Ym3812::update_channel(int ch) {
  Channel& c = ch_[ch];
  uint8_t b0 = regs_[0xB0 + ch];
  c.fnum = static_cast<uint16_t>(kFnumLo.get(regs_[0xA0 + ch]) | (kFnumHi.get(b0) << 8));
  c.block = kBlock.get(b0);
  int fb = kFb.get(regs_[0xC0 + ch]);
  c.fb_shift = static_cast<uint8_t>(fb ? 9 - fb : 0);
  c.fb_mask = fb ? -1 : 0;
  c.additive = kCnt.get(regs_[0xC0 + ch]);
  c.add_mask = c.additive ? -1 : 0;
  update_op(ch, 0);
  update_op(ch, 1);
}

// Key sources of every operator from the registers; the edges are taken at the next sample.
void Ym3812::update_keys() {
  uint8_t drums = rhythm_ ? kDrums.get(regs_[kDrums.base]) : 0;
  for (int ch = 0; ch < 9; ch++) {
    bool kon = kKon.get(regs_[0xB0 + ch]);
    for (int slot = 0; slot < 2; slot++) {
      Operator& o = ch_[ch].op[slot];
      uint8_t src = static_cast<uint8_t>((o.key_src & 4) | (kon ? 1 : 0));
      if (ch >= 6 && (drums & kDrumBit[ch - 6][slot])) src |= 2;
      o.key_src = src;
    }
  }
  keys_dirty_ = true;
}

namespace {

// Slot (register order) of channel ch's modulator (slot 0) or carrier (1).
constexpr int slot_of(int ch, int slot) { return (ch / 3) * 6 + ch % 3 + 3 * slot; }

}  // namespace

// When each slot takes in the registers, measured against the renders of the die model: the
// carriers of channels 6-8 (slots 15-17) first, at 0.37 of the sample, then slots 0, 1, ... 14
// one eighteenth of a sample apart, the last of them after the sample's end.
double Ym3812::slot_turn(int slot) { return 0.37 + ((slot + 3) % kSlots) / double(kSlots); }

// A carrier's phase generator takes a new multiplier one sample later than the carrier takes
// in the rest of its registers (measured against the renders of the die model: the phase of a
// carrier relative to its modulator after a MULT change matches only so; the modulator's
// multiplier goes by its own turn).
void Ym3812::hold_carrier_mult(uint8_t r, uint8_t v, double offset) {
  int ch;
  uint8_t off = static_cast<uint8_t>(r - kMult.base);
  if (!op_at(off, &ch) || (off % 8) < 3) return;
  uint8_t mult2 = kMult2[kMult.get(v)];
  uint64_t due = sample_ + (offset < slot_turn(slot_of(ch, 1)) ? 1 : 2);
  // A later write due at the same sample replaces an earlier one.
  for (int i = 0; i < held_mult_count_; i++) {
    if (held_mult_[i].ch == ch && held_mult_[i].due == due) {
      held_mult_[i].mult2 = mult2;
      return;
    }
  }
  if (held_mult_count_ == kMaxLateGlobals) {
    ch_[ch].op[1].mult2 = mult2;  // more writes than a sample can hold: no delay, nothing lost
    return;
  }
  held_mult_[held_mult_count_++] = {static_cast<uint8_t>(ch), mult2, due};
  late_pending_ = true;
}

void Ym3812::write(uint8_t r, uint8_t v, double offset) {
  if (r >= 0x20 && r <= 0x35) hold_carrier_mult(r, v, offset);
  bool per_slot = offset >= slot_turn(15) && ((r >= 0x20 && r <= 0x95) || (r >= 0xA0 && r <= 0xC8) ||
                                            (r >= 0xE0 && r <= 0xF5));
  if (!per_slot) {
    // Registers outside the slots take effect at the start of a sample: a write that arrives
    // after the end of the next one waits for the sample after it.
    if (offset >= 1.0 && late_globals_count_ < kMaxLateGlobals) {
      late_globals_[late_globals_count_++] = {r, v};
      late_pending_ = true;
    } else {
      write_now(r, v);
    }
    return;
  }
  // Measured against the renders of the die model: channels 0-2 take their F-number, block and
  // key at the end of the sample, after every slot's own turn.
  bool pitch_and_key = r >= 0xA0 && r <= 0xB8;
  // The slots whose turn has passed keep what they had for the rest of this sample.
  Channel before[9];
  for (int ch = 0; ch < 9; ch++) before[ch] = ch_[ch];
  write_now(r, v);
  for (int ch = 0; ch < 9; ch++) {
    // In an FM channel the modulator keeps in step with its carrier (measured: the relative
    // phase of the two follows the carrier's turn); in an additive channel each slot goes by
    // its own turn.
    bool with_carrier = !ch_[ch].additive;
    for (int slot = 0; slot < 2; slot++) {
      double turn = pitch_and_key && ch < 3 ? 1.0 : slot_turn(slot_of(ch, with_carrier ? 1 : slot));
      // The modulators of channels 0-2 are computed at the end of the sample before their
      // carriers' next turn (see generate_run): every write before the sample reaches them.
      if (!pitch_and_key && ch < 3 && slot == 0) continue;
      if (offset < turn) continue;
      // The connection of channels 0-2 goes by the carrier's turn, as their modulator's output
      // is heard through it.
      if (r >= 0xC0 && r <= 0xC8 && ch < 3 && slot == 1) {
        ch_[ch].additive = before[ch].additive;
        ch_[ch].add_mask = before[ch].add_mask;
      }
      Operator& o = ch_[ch].op[slot];
      const Operator& b = before[ch].op[slot];
      o.inc = b.inc;
      o.key_src = static_cast<uint8_t>((o.key_src & 4) | (b.key_src & 3));
      o.base_att = b.base_att;
      for (int i = 0; i < 4; i++) o.rate[i] = b.rate[i];
      o.sl = b.sl;
      o.am = b.am;
      o.vib = b.vib;
      o.wave = b.wave;
      late_pending_ = true;
    }
  }
}

// After the split sample: every operator on the registers as they now stand.
void Ym3812::catch_up_late_slots() {
  late_pending_ = false;
  int kept = 0;
  for (int i = 0; i < held_mult_count_; i++) {
    const HeldMult& h = held_mult_[i];
    if (h.due <= sample_) {
      ch_[h.ch].op[1].mult2 = h.mult2;
    } else {
      held_mult_[kept++] = h;
      late_pending_ = true;
    }
  }
  held_mult_count_ = kept;
  for (int i = 0; i < late_globals_count_; i++) write_now(late_globals_[i].reg, late_globals_[i].value);
  late_globals_count_ = 0;
  for (int ch = 0; ch < 9; ch++) {
    update_channel(ch);
    for (int slot = 0; slot < 2; slot++) {
      uint8_t ws = op_reg(ch, slot, 0xE0);
      ch_[ch].op[slot].wave = opl_tables().wave[kWs.get(ws)];
    }
  }
  update_keys();
  att_dirty_ = true;
}

void Ym3812::write_now(uint8_t r, uint8_t v) {
  if (r >= 0xE0 && r <= 0xF5 && !kWse.get(regs_[kWse.base])) return;  // wave select locked
  uint8_t old = regs_[r];
  regs_[r] = v;
  att_dirty_ = true;
  int ch;
  switch (r & 0xF0) {
    case 0x00:
      if (r >= 2 && r <= 4) {
        if (r == 4 && (v & 0x80)) regs_[r] = old;  // a flag reset leaves masks and starts
        timers_.write(r, v);
      } else if (r == 0x08) {
        for (int c = 0; c < 9; c++) update_channel(c);  // NTS changes key codes
      }
      return;
    case 0x20: case 0x30: case 0x40: case 0x50: case 0x60: case 0x70: case 0x80: case 0x90:
      if (op_at(r & 0x1F, &ch)) update_channel(ch);
      return;
    case 0xA0:
      if (r <= 0xA8) update_channel(r - 0xA0);
      return;
    case 0xB0:
      if (r <= 0xB8) {
        update_channel(r - 0xB0);
        if ((old ^ v) & 0x20) update_keys();
      } else if (r == 0xBD) {
        if (kRhy.get(v) && !rhythm_) catch_up_noise();
        rhythm_ = kRhy.get(v);
        if ((old ^ v) & 0xC0)
          for (int c = 0; c < 9; c++) update_channel(c);  // vibrato depth
        update_keys();
      }
      return;
    case 0xC0:
      if (r <= 0xC8) update_channel(r - 0xC0);
      return;
    case 0xE0: case 0xF0:
      if (Operator* o = op_at(r - 0xE0, &ch)) o->wave = opl_tables().wave[kWs.get(v)];
      return;
    default:
      return;
  }
}

}  // namespace pc
