// Renders one register stream whole a few times in one process and prints the median CPU
// milliseconds of a render. It uses nothing but the chip's stream renderer, so it builds against
// the chip library of any commit that has one (see compare_chips.sh).
// usage: render_stream_cpu STREAM.bin [RENDERS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/opl/opl3812.h"

namespace {

// CPU seconds the process has used.
double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: render_stream_cpu STREAM.bin [RENDERS]\n");
    return 2;
  }
  std::ifstream f(argv[1], std::ios::binary);
  std::vector<uint8_t> stream((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (stream.size() < 2) {
    std::fprintf(stderr, "render_stream_cpu: %s: not a register stream\n", argv[1]);
    return 1;
  }
  const int renders = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::vector<int16_t> out;
  std::vector<double> ms;
  for (int i = 0; i < renders; i++) {
    const double start = cpu_seconds();
    pc::opl_render_stream(stream.data(), stream.size(), 30.2, &out);
    ms.push_back((cpu_seconds() - start) * 1e3);
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%.3f\n", ms[ms.size() / 2]);
  return 0;
}
