// The YM3812's noise generator: a 23-bit shift register whose new bit is bit 22 XOR bit 8,
// stepped once per operator slot, 18 times a sample. The rhythm drums read single bits of it.
#pragma once
#include <cstdint>

namespace pc {

// Steps of the noise register per chip sample (one per slot).
constexpr int kNoiseStepsPerSample = 18;

// One step: shifted left, the new bit at bit 0; a register of all zeros restarts at 1.
constexpr uint32_t noise_step(uint32_t r) {
  uint32_t n = ((r << 1) | (((r >> 22) ^ (r >> 8)) & 1)) & 0x7FFFFF;
  return n ? n : 1;
}

// The 18 steps of one sample at once. Bit k of the register is the bit made k steps ago, so
// the 18 new bits follow from the old ones in two rounds: the first 9 new bits each take bit 8
// of the register from an old bit, the last 9 from the first 9.
constexpr uint32_t noise_sample_step(uint32_t r) {
  if (r == 0) {  // only an all-zero register restarts; after that it is never 0
    r = 1;
    for (int i = 1; i < kNoiseStepsPerSample; i++) r = noise_step(r);
    return r;
  }
  uint32_t first = ((r >> 5) ^ (r << 9)) & 0x3FE00;
  uint32_t second = ((r >> 5) ^ (first >> 9)) & 0x1FF;
  return ((r & 0x1F) << 18) | first | second;
}

// The register after `steps` single steps, in O(log steps): the step is linear over GF(2)
// (and never reaches 0 from a non-zero register), so it jumps by powers of its matrix.
uint32_t noise_jump(uint32_t r, uint64_t steps);

}  // namespace pc
