// The FM chip driver. Every register value is computed from the parameter shadow; the order
// of the writes is part of what the converter records, so it is fixed here write by write.
#include "fm/adlib.h"

#include <atomic>

#include "fm/outchip.h"
#include "platform/machine/ports.h"

namespace fm {

// ---- Fixed tables -------------------------------------------------------------------------

// Register offset of each operator slot.
static const uint8_t offsetSlot[kSlots] = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21};
// 0 = modulator, 1 = carrier.
static const uint8_t operSlot[kSlots] = {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1};
// Chip channel of each slot.
static const uint8_t voiceSlot[kSlots] = {0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 7, 8, 6, 7, 8};
// Modulator and carrier slot of each melodic voice.
static const uint8_t slotVoice[kChannels][2] = {{0, 3},   {1, 4},   {2, 5},   {6, 9},  {7, 10},
                                                {8, 11},  {12, 15}, {13, 16}, {14, 17}};
// Slots of percussion voices 6..10; only the bass drum uses the second.
static const uint8_t slotPerc[5][2] = {{12, 15}, {16, 0}, {14, 0}, {17, 0}, {13, 0}};
// Rhythm bit (register 0xBD) of percussion voices 6..10.
static const uint8_t percMasks[5] = {0x10, 0x08, 0x04, 0x02, 0x01};

// Default slot parameters, in parameter-index order.
static const uint8_t pianoParamsOp0[kSlotParams] = {1, 1, 3, 15, 5, 0, 1, 3, 15, 0, 0, 0, 1, 0};
static const uint8_t pianoParamsOp1[kSlotParams] = {0, 1, 1, 15, 7, 0, 2, 4, 0, 0, 0, 1, 0, 0};
static const uint8_t bdOpr0[kSlotParams] = {0, 0, 0, 10, 4, 0, 8, 12, 11, 0, 0, 0, 1, 0};
static const uint8_t bdOpr1[kSlotParams] = {0, 0, 0, 13, 4, 0, 6, 15, 0, 0, 0, 0, 1, 0};
static const uint8_t sdOpr[kSlotParams] = {0, 12, 0, 15, 11, 0, 8, 5, 0, 0, 0, 0, 0, 0};
static const uint8_t tomOpr[kSlotParams] = {0, 4, 0, 15, 11, 0, 7, 5, 0, 0, 0, 0, 0, 0};
static const uint8_t cymbOpr[kSlotParams] = {0, 1, 0, 15, 11, 0, 5, 5, 0, 0, 0, 0, 0, 0};
static const uint8_t hhOpr[kSlotParams] = {0, 1, 0, 15, 11, 0, 7, 5, 0, 0, 0, 0, 0, 0};

// ---- Driver state -------------------------------------------------------------------------

// 1 when the card test found a card.
uint8_t hardware = 0;
// Mode as given to SetMode: 0 melodic, nonzero percussion.
uint8_t percussion = 0;
// Rhythm key bits of the percussion voices.
uint8_t percBits = 0;
// Global chip settings: tremolo depth, vibrato depth, note select.
uint8_t amDepth = 0, vibDepth = 0, noteSel = 0;
// 0x20 while wave select is enabled, else 0.
uint16_t modeWaveSel = 0;
// Semitones of full pitch bend (1..12) and that many 25ths.
uint16_t pitchRange = 0;
uint16_t pitchRangeStep = 0;
// Volume of each slot, 0..127.
uint8_t slotRelVolume[kSlots] = {};
// The parameter shadow the register values are computed from.
uint8_t paramSlot[kSlots][kSlotParams] = {};
// Key state and pitch last given to SetFreq, per voice.
uint8_t voiceKeyOn[kVoices] = {};
uint8_t notePitch[kVoices] = {};
// Whole semitones of each voice's pitch bend.
int16_t halfToneOffset[kVoices] = {};
// Row of fNumNotes (fine step 0..24) each voice plays from.
uint8_t fNumFreqPtr[kVoices] = {};
// F-numbers of the 12 semitones for each fine step, built by InitFNums.
uint16_t fNumNotes[kFineSteps][12] = {};
// Block and semitone of each pitch.
uint8_t noteDIV12[kPitches] = {};
uint8_t noteMOD12[kPitches] = {};
// The last pitch-bend computation, shared by all voices: a repeated bend skips the arithmetic.
int32_t oldL = -1;
int16_t oldHt = 0;
uint8_t oldPtr = 0;

// ---- Chip writes ----------------------------------------------------------------------------

// The hook every chip write is handed to first (the converter's recording), or nullptr.
static std::atomic<CaptureHook> capture_hook{nullptr};

void set_capture(CaptureHook hook) { capture_hook.store(hook, std::memory_order_release); }

// Every write of the driver goes through here. With a capture hook the write is recorded
// first, with exactly the arguments the chip gets; record and write are kept together so that
// the recording has the chip's order even when the clock routine writes too.
static void chip_write(uint16_t addr, uint16_t value) {
  const CaptureHook capture = capture_hook.load(std::memory_order_acquire);
  if (capture) {
    bool was_enabled = pc::save_and_disable();
    capture(addr, value);
    SndOutput(addr, value);
    pc::restore_interrupts(was_enabled);
  } else {
    SndOutput(addr, value);
  }
}

static bool valid_slot(int slot) { return slot >= 0 && slot < kSlots; }
static bool valid_voice(int voice) { return voice >= 0 && voice < kVoices; }

// ---- Card test ------------------------------------------------------------------------------

int BoardInstalled() {
  chip_write(4, 0x60);  // mask both timers
  chip_write(4, 0x80);  // reset the status flags
  uint8_t t1 = pc::inportb(genAddr);
  chip_write(2, 0xFF);  // timer 1 preset
  chip_write(4, 0x21);  // start timer 1, timer 2 masked
  // Time for timer 1 to overflow, counted in status reads.
  for (int i = 0; i < 200; i++) (void)pc::inportb(genAddr);
  uint8_t t2 = pc::inportb(genAddr);
  chip_write(4, 0x60);
  chip_write(4, 0x80);
  return ((t1 & 0xE0) == 0 && (t2 & 0xE0) == 0xC0) ? 1 : 0;
}

// ---- Register writers -----------------------------------------------------------------------

static void SndSKslLevel(int slot) {
  const uint8_t* p = paramSlot[slot];
  uint16_t t = static_cast<uint16_t>((63 - (p[8] & 63)) * slotRelVolume[slot]);
  t = static_cast<uint16_t>(2 * t + 127);
  uint16_t value = static_cast<uint16_t>((63 - t / 254) | (p[0] << 6));
  chip_write(static_cast<uint16_t>(0x40 + offsetSlot[slot]), value);
}

static void SndSNoteSel() { chip_write(0x08, noteSel ? 0x40 : 0); }

static void SndSFeedFm(int slot) {
  if (operSlot[slot]) return;  // feedback and connection belong to the modulator
  const uint8_t* p = paramSlot[slot];
  uint16_t value = static_cast<uint16_t>((p[2] << 1) | (p[12] ? 0 : 1));
  chip_write(static_cast<uint16_t>(0xC0 + voiceSlot[slot]), value);
}

static void SndSAttDecay(int slot) {
  const uint8_t* p = paramSlot[slot];
  chip_write(static_cast<uint16_t>(0x60 + offsetSlot[slot]), static_cast<uint16_t>((p[3] << 4) | (p[6] & 15)));
}

static void SndSSusRelease(int slot) {
  const uint8_t* p = paramSlot[slot];
  chip_write(static_cast<uint16_t>(0x80 + offsetSlot[slot]), static_cast<uint16_t>((p[4] << 4) | (p[7] & 15)));
}

static void SndSAVEK(int slot) {
  const uint8_t* p = paramSlot[slot];
  uint16_t value = static_cast<uint16_t>((p[9] ? 0x80 : 0) + (p[10] ? 0x40 : 0) + (p[5] ? 0x20 : 0) +
                                         (p[11] ? 0x10 : 0) + (p[1] & 15));
  chip_write(static_cast<uint16_t>(0x20 + offsetSlot[slot]), value);
}

static void SndSAmVibRhythm() {
  uint16_t value = static_cast<uint16_t>((amDepth ? 0x80 : 0) | (vibDepth ? 0x40 : 0) | (percussion ? 0x20 : 0) | percBits);
  chip_write(0xBD, value);
}

static void SndWaveSelect(int slot) {
  uint16_t value = modeWaveSel ? static_cast<uint16_t>(paramSlot[slot][13] & 3) : 0;
  chip_write(static_cast<uint16_t>(0xE0 + offsetSlot[slot]), value);
}

// Rewrites a whole slot: 8 writes for a modulator, 7 for a carrier.
static void SndSetAllPrm(int slot) {
  SndSAmVibRhythm();
  SndSNoteSel();
  SndSKslLevel(slot);
  SndSFeedFm(slot);
  SndSAttDecay(slot);
  SndSSusRelease(slot);
  SndSAVEK(slot);
  SndWaveSelect(slot);
}

// Loads parameters 0..12 of a slot from the low bytes of a timbre's entries.
static void SetSlotParam(int slot, const int16_t* param, int waveSel) {
  for (int i = 0; i < 13; i++) paramSlot[slot][i] = static_cast<uint8_t>(param[i] & 0xFF);
  paramSlot[slot][13] = static_cast<uint8_t>(waveSel & 3);
  SndSetAllPrm(slot);
}

static void SetCharSlotParam(int slot, const uint8_t* cParam, int waveSel) {
  for (int i = 0; i < 13; i++) paramSlot[slot][i] = cParam[i];
  paramSlot[slot][13] = static_cast<uint8_t>(waveSel & 3);
  SndSetAllPrm(slot);
}

void SetASlotParam(int slot, int param, uint8_t val) {
  if (!valid_slot(slot) || param < 0 || param >= kSlotParams) return;
  paramSlot[slot][param] = val;
  switch (param) {
    case 0: case 8: SndSKslLevel(slot); break;
    case 2: case 12: SndSFeedFm(slot); break;
    case 3: case 6: SndSAttDecay(slot); break;
    case 4: case 7: SndSSusRelease(slot); break;
    case 13: SndWaveSelect(slot); break;
    default: SndSAVEK(slot); break;  // 1, 5, 9, 10, 11
  }
}

// ---- Frequencies ----------------------------------------------------------------------------

// The F-number of the first semitone of a row num/den semitones above the base tuning,
// times 8 (kept for the following semitones' arithmetic).
static int32_t CalcPremFNum(int32_t num, int32_t den) {
  int32_t d100 = den * 100;
  int32_t f8 = (d100 + 6 * num) * 52088 / (d100 * 25);
  return (f8 * 16384) * 9 / 111875;
}

static void SetFNum(uint16_t* row, int32_t num, int32_t den) {
  int32_t fNum8 = CalcPremFNum(num, den);
  row[0] = static_cast<uint16_t>(static_cast<uint16_t>(fNum8 + 4) >> 3);
  for (int k = 1; k < 12; k++) {
    fNum8 = fNum8 * 106 / 100;
    row[k] = static_cast<uint16_t>(static_cast<uint16_t>(fNum8 + 4) >> 3);
  }
}

static void InitFNums() {
  for (int r = 0; r < kFineSteps; r++) SetFNum(fNumNotes[r], 4 * r, 100);
  for (int v = 0; v < kVoices; v++) {
    fNumFreqPtr[v] = 0;
    halfToneOffset[v] = 0;
  }
  for (int p = 0; p < kPitches; p++) {
    noteDIV12[p] = static_cast<uint8_t>(p / 12);
    noteMOD12[p] = static_cast<uint8_t>(p % 12);
  }
}

static void InitSlotVolume() {
  for (int s = 0; s < kSlots; s++) slotRelVolume[s] = 127;
}

// Splits a pitch bend into whole semitones and a fine row; a bend equal to the last one
// (of any voice) takes the cached result.
static void ChangePitch(int voice, uint16_t pitchBend) {
  int32_t l = static_cast<int32_t>(static_cast<int16_t>(pitchBend - 8192)) * pitchRangeStep;
  if (l == oldL) {
    fNumFreqPtr[voice] = oldPtr;
    halfToneOffset[voice] = oldHt;
    return;
  }
  int32_t t1 = l / 8192;
  int16_t ht;
  int32_t delta;
  if (t1 < 0) {
    ht = static_cast<int16_t>(-((24 - t1) / 25));
    delta = (-t1) % 25;
    if (delta) delta = 25 - delta;
  } else {
    ht = static_cast<int16_t>(t1 / 25);
    delta = t1 % 25;
  }
  fNumFreqPtr[voice] = static_cast<uint8_t>(delta);
  halfToneOffset[voice] = ht;
  oldHt = ht;
  oldPtr = static_cast<uint8_t>(delta);
  oldL = l;
}

static void SetFreq(int voice, int pitch, int keyOn) {
  voiceKeyOn[voice] = static_cast<uint8_t>(keyOn);
  notePitch[voice] = static_cast<uint8_t>(pitch);
  int p = pitch + halfToneOffset[voice];
  if (p > kPitches - 1) p = kPitches - 1;
  if (p < 0) p = 0;
  uint16_t fNbr = fNumNotes[fNumFreqPtr[voice]][noteMOD12[p]];
  // The whole F-number is passed on; the chip takes the low byte.
  chip_write(static_cast<uint16_t>(0xA0 + voice), fNbr);
  chip_write(static_cast<uint16_t>(0xB0 + voice),
             static_cast<uint16_t>((keyOn ? 0x20 : 0) + (noteDIV12[p] << 2) + ((fNbr >> 8) & 3)));
}

// ---- Operations -----------------------------------------------------------------------------

void SoundChut(int voice) {
  chip_write(static_cast<uint16_t>(0xA0 + voice), 0);
  chip_write(static_cast<uint16_t>(0xB0 + voice), 0);
}

void Set3812(int state) {
  modeWaveSel = state ? 0x20 : 0;
  for (int s = 0; s < kSlots; s++) chip_write(static_cast<uint16_t>(0xE0 + offsetSlot[s]), 0);
  chip_write(0x01, modeWaveSel);
}

void SetPitchRange(uint16_t pR) {
  if (pR > 12) pR = 12;
  if (pR < 1) pR = 1;
  pitchRange = pR;
  pitchRangeStep = static_cast<uint16_t>(pR * 25);
}

void SetGParam(int amD, int vibD, int nSel) {
  amDepth = amD ? 1 : 0;
  vibDepth = vibD ? 1 : 0;
  noteSel = nSel ? 1 : 0;
  SndSAmVibRhythm();
  SndSNoteSel();
}

static void InitSlotParams() {
  for (int s = 0; s < kSlots; s++) SetCharSlotParam(s, operSlot[s] ? pianoParamsOp1 : pianoParamsOp0, 0);
  if (percussion) {
    SetCharSlotParam(12, bdOpr0, 0);
    SetCharSlotParam(15, bdOpr1, 0);
    SetCharSlotParam(16, sdOpr, 0);
    SetCharSlotParam(14, tomOpr, 0);
    SetCharSlotParam(17, cymbOpr, 0);
    SetCharSlotParam(13, hhOpr, 0);
  }
}

void SetMode(int mode) {
  if (mode) {
    SoundChut(6);
    SoundChut(7);
    SoundChut(8);
    SetFreq(8, 24, 0);
    SetFreq(7, 31, 0);
  }
  percussion = static_cast<uint8_t>(mode);
  percBits = 0;
  InitSlotParams();
  SndSAmVibRhythm();
}

// A voice the current mode plays through a melodic channel (two slots of its own).
static bool melodic_voice(int voice) { return !percussion || voice < 6; }

void SetVoiceTimbre(int voice, const int16_t* paramArray) {
  if (melodic_voice(voice)) {
    if (voice < 0 || voice >= kChannels) return;
    SetSlotParam(slotVoice[voice][0], paramArray, paramArray[26]);
    SetSlotParam(slotVoice[voice][1], paramArray + 13, paramArray[27]);
  } else if (voice == 6) {
    SetSlotParam(slotPerc[0][0], paramArray, paramArray[26]);
    SetSlotParam(slotPerc[0][1], paramArray + 13, paramArray[27]);
  } else if (voice <= 10) {
    SetSlotParam(slotPerc[voice - 6][0], paramArray, paramArray[26]);
  }
}

void SetVoiceVolume(int voice, uint16_t volume) {
  int slot;
  if (melodic_voice(voice)) {
    if (voice < 0 || voice >= kChannels) return;
    slot = slotVoice[voice][1];
  } else if (voice == 6) {
    slot = slotPerc[0][1];
  } else if (voice <= 10) {
    slot = slotPerc[voice - 6][0];
  } else {
    return;
  }
  slotRelVolume[slot] = static_cast<uint8_t>(volume > 127 ? 127 : volume);
  SndSKslLevel(slot);
}

void SetVoicePitch(int voice, uint16_t pitchBend) {
  if (!valid_voice(voice)) return;
  if (percussion && voice > 6) return;
  if (pitchBend > 0x3FFF) pitchBend = 0x3FFF;
  ChangePitch(voice, pitchBend);
  SetFreq(voice, notePitch[voice], voiceKeyOn[voice]);
}

void NoteOn(int voice, int pitch) {
  if (!valid_voice(voice)) return;
  pitch -= 12;
  if (pitch < 0) pitch = 0;
  if (melodic_voice(voice)) {
    SetFreq(voice, pitch, 1);
    return;
  }
  if (voice == 6) {
    SetFreq(6, pitch, 0);
  } else if (voice == 8) {
    // The snare channel follows the tom-tom a fifth higher.
    SetFreq(8, pitch, 0);
    SetFreq(7, pitch + 7, 0);
  }
  percBits |= percMasks[voice - 6];
  SndSAmVibRhythm();
}

void NoteOff(int voice) {
  if (!valid_voice(voice)) return;
  if (!melodic_voice(voice)) {
    percBits &= static_cast<uint8_t>(~percMasks[voice - 6]);
    SndSAmVibRhythm();
  } else {
    SetFreq(voice, notePitch[voice], 0);
  }
}

void SoundWarmInit() {
  InitSlotVolume();
  InitFNums();
  SetMode(0);
  SetGParam(0, 0, 0);
  for (int v = 0; v < kChannels; v++) SoundChut(v);
  SetPitchRange(1);
  Set3812(1);
}

int SoundColdInit(uint16_t port) {
  genAddr = port;
  hardware = static_cast<uint8_t>(BoardInstalled());
  SoundWarmInit();
  return hardware;
}

}  // namespace fm
