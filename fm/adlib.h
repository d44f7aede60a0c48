// The FM chip driver: logical voices (timbre, volume, pitch bend, notes, melodic and
// percussion mode) turned into YM3812 register writes, computed from a shadow of every
// operator's parameters so that the same operation always makes the same writes in the same
// order. While a capture hook is set (the converter's recording), every chip write is first
// handed to it, with exactly the arguments the chip gets.
//
// Register fields per slot parameter (o = offsetSlot[slot], ch = voiceSlot[slot]):
//   0 ksl      0x40+o bits 6-7        7 release  0x80+o bits 0-3
//   1 multiple 0x20+o bits 0-3        8 level    0x40+o bits 0-5 (with the slot volume)
//   2 feedback 0xC0+ch bits 1-3       9 am       0x20+o bit 7
//   3 attack   0x60+o bits 4-7       10 vibrato  0x20+o bit 6
//   4 sustain  0x80+o bits 4-7       11 ksr      0x20+o bit 4
//   5 egType   0x20+o bit 5          12 fm       0xC0+ch bit 0 (set when fm is 0)
//   6 decay    0x60+o bits 0-3       13 waveSel  0xE0+o bits 0-1 (while wave select is on)
// Values are not masked beyond that: a parameter out of its chip range spills into the
// neighbouring bits and the value passed on may exceed 255.
#pragma once
#include <cstdint>

#include "fm/outchip.h"

namespace fm {

// Voices, channels, slots, parameters per slot, pitches, fine steps per semitone.
constexpr int kVoices = 11;
constexpr int kChannels = 9;
constexpr int kSlots = 18;
constexpr int kSlotParams = 14;
constexpr int kPitches = 96;
constexpr int kFineSteps = 25;
// Entries of a timbre definition: 13 parameters of each operator, then wave0 and wave1.
constexpr int kTimbreEntries = 28;

// Something that sees every chip write of the driver before the chip does, or nullptr.
using CaptureHook = void (*)(uint16_t adr, uint16_t d);
// Sets the capture hook (nullptr: none). Set it while the clock routine cannot write the chip.
void set_capture(CaptureHook hook);

// Card test and resets.
int BoardInstalled();
int SoundColdInit(uint16_t port);
void SoundWarmInit();

// Global settings.
void SetMode(int mode);
void Set3812(int state);
void SetPitchRange(uint16_t pR);
void SetGParam(int amD, int vibD, int nSel);

// Voices.
void SetVoiceTimbre(int voice, const int16_t* paramArray);
void SetVoiceVolume(int voice, uint16_t volume);
void SetVoicePitch(int voice, uint16_t pitchBend);
void NoteOn(int voice, int pitch);
void NoteOff(int voice);
void SoundChut(int voice);
void SetASlotParam(int slot, int param, uint8_t val);

// Driver state (all zero at program start except oldL).
extern uint8_t hardware;
extern uint8_t percussion;
extern uint8_t percBits;
extern uint8_t amDepth, vibDepth, noteSel;
extern uint16_t modeWaveSel;
extern uint16_t pitchRange;
extern uint16_t pitchRangeStep;
extern uint8_t slotRelVolume[kSlots];
extern uint8_t paramSlot[kSlots][kSlotParams];
extern uint8_t voiceKeyOn[kVoices];
extern uint8_t notePitch[kVoices];
extern int16_t halfToneOffset[kVoices];
extern uint8_t fNumFreqPtr[kVoices];
extern uint16_t fNumNotes[kFineSteps][12];
extern uint8_t noteDIV12[kPitches];
extern uint8_t noteMOD12[kPitches];
extern int32_t oldL;
extern int16_t oldHt;
extern uint8_t oldPtr;

}  // namespace fm
