// Rendering a register stream through the chip with the bus time of each write.
#include "platform/opl/opl3812.h"

#include <algorithm>

namespace pc {

bool opl_render_stream(const uint8_t* data, size_t size, double write_us, std::vector<int16_t>* out,
                       double delay_us) {
  out->clear();
  return opl_render_stream(
      data, size, write_us,
      [out](const int16_t* samples, size_t count) {
        out->insert(out->end(), samples, samples + count);
        return true;
      },
      delay_us);
}

bool opl_render_stream(const uint8_t* data, size_t size, double write_us,
                       const std::function<bool(const int16_t* samples, size_t count)>& sink, double delay_us) {
  if (size < 2) return false;
  uint64_t divisor = data[0] | (data[1] << 8);
  if (divisor == 0) divisor = 65536;
  // Chip samples per written register, in microseconds of bus time.
  const double samples_per_write = write_us * 1e-6 * kOplSampleRate;
  // Chip samples from the end of a wait to the first write after it.
  const double first_write = delay_us * 1e-6 * kOplSampleRate;

  Ym3812 chip;
  uint64_t ticks = 0;          // wait ticks so far
  uint64_t wait_sample = 0;    // sample the last wait ended at
  uint64_t writes_after = 0;   // writes since that wait
  uint64_t at = 0;             // sample the chip has been generated to
  std::vector<int16_t> block(kOplStreamBlock);
  bool taken = true;  // the sink has taken every block so far
  auto generate_to = [&](uint64_t sample) {
    while (taken && sample > at) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(sample - at, kOplStreamBlock));
      chip.generate(block.data(), n);
      at += n;
      taken = sink(block.data(), n);
    }
  };
  for (size_t pos = 2; taken && pos + 3 <= size; pos += 3) {
    uint8_t reg = data[pos];
    uint16_t value = static_cast<uint16_t>(data[pos + 1] | (data[pos + 2] << 8));
    if (reg == 255) {
      ticks += value;
      wait_sample = ticks * divisor * kOplSampleRate / 1193180;
      writes_after = 0;
      continue;
    }
    // The sample grid puts the write at sample floor(time); the chip's slots take it in at
    // their own turns around that time (some in the sample before).
    double time = static_cast<double>(wait_sample) + first_write + static_cast<double>(writes_after) * samples_per_write;
    writes_after++;
    generate_to(Ym3812::write_sample(time));
    chip.write(reg, static_cast<uint8_t>(value), time - static_cast<double>(at));
  }
  generate_to(wait_sample);
  return true;
}

}  // namespace pc
