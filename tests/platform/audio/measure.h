// Measurements of rendered audio for the sound tests: frequency, level and where sound is.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace sound_test {

// Frequency from the rising zero crossings between samples [from, to), interpolated within
// the sample, at `rate` samples a second.
inline double frequency(const std::vector<int32_t>& s, size_t from, size_t to, double rate) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from + 1; i < to && i < s.size(); ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      const double at = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
      if (first < 0) first = at;
      else ++crossings;
      last = at;
    }
  }
  if (crossings == 0) return 0;
  return rate * crossings / (last - first);
}

inline double rms(const std::vector<int32_t>& s, size_t from, size_t to) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = from; i < to && i < s.size(); ++i, ++n) sum += double(s[i]) * s[i];
  return n ? std::sqrt(sum / n) : 0;
}

inline int peak(const std::vector<int32_t>& s, size_t from, size_t to) {
  int p = 0;
  for (size_t i = from; i < to && i < s.size(); ++i) p = std::max(p, std::abs(s[i]));
  return p;
}

// First and one past the last sample whose magnitude exceeds `threshold` (both 0 if none).
struct Span {
  size_t begin = 0, end = 0;
};
inline Span sounding(const std::vector<int32_t>& s, int threshold) {
  Span r;
  bool any = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (std::abs(s[i]) > threshold) {
      if (!any) r.begin = i;
      any = true;
      r.end = i + 1;
    }
  }
  return r;
}

template <typename T>
std::vector<int32_t> widen(const std::vector<T>& v) {
  return std::vector<int32_t>(v.begin(), v.end());
}

}  // namespace sound_test
