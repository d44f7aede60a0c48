// Jumping the noise register over many steps at once.
#include "platform/opl/opl3812_noise.h"

namespace pc {

namespace {

// A 23 x 23 matrix over GF(2), as the images of the 23 unit vectors.
struct NoiseMatrix {
  uint32_t col[23];
  uint32_t apply(uint32_t r) const {
    uint32_t v = 0;
    for (int i = 0; i < 23; i++) v ^= col[i] & -((r >> i) & 1);
    return v;
  }
};

// The step's matrix raised to 2^k, for k = 0..63.
struct NoisePowers {
  NoiseMatrix pow2[64];
  NoisePowers() {
    // The linear part of one step (the restart at 0 never applies to a non-zero register).
    for (int i = 0; i < 23; i++) {
      uint32_t r = 1u << i;
      pow2[0].col[i] = ((r << 1) | (((r >> 22) ^ (r >> 8)) & 1)) & 0x7FFFFF;
    }
    for (int k = 1; k < 64; k++)
      for (int i = 0; i < 23; i++) pow2[k].col[i] = pow2[k - 1].apply(pow2[k - 1].col[i]);
  }
};

const NoisePowers& noise_powers() {
  static const NoisePowers powers;
  return powers;
}

}  // namespace

uint32_t noise_jump(uint32_t r, uint64_t steps) {
  if (steps == 0) return r;
  if (r == 0) {  // the first step restarts it
    r = 1;
    steps--;
  }
  const NoisePowers& p = noise_powers();
  for (int k = 0; steps; k++, steps >>= 1)
    if (steps & 1) r = p.pow2[k].apply(r);
  return r;
}

}  // namespace pc
