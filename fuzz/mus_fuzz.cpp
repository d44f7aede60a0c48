// Fuzzing the song player and the conversion around it: any bytes are a .MUS song, converted
// in virtual time with a small bank as voqtool convert converts it (header, events of every
// kind, running status, timing overflows, tempo changes, bad status bytes, data that ends
// early). Nothing may read or write outside a buffer, and every song must end: the player
// stops where the data does.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "converter/fmconv.h"
#include "fm/timer.h"
#include "platform/machine/machine.h"

namespace {

// The directory the song, the bank and the output go to (memory-backed where there is one).
std::string dir;

void write_bytes(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// A bank of three timbres, A, B and C, with definitions right after the names.
void write_bank(const std::string& path) {
  uint8_t b[6 + 65 * 3] = {1, 0, 3, 0, 6 + 9 * 3, 0};
  for (int i = 0; i < 3; i++) {
    b[6 + 9 * i] = static_cast<uint8_t>('A' + i);
    for (int e = 0; e < 56; e++) b[6 + 27 + 56 * i + e] = static_cast<uint8_t>((i * 7 + e * 3) % 16);
  }
  write_bytes(path, b, sizeof b);
}

// The wait for the song's end, one clock-routine call at a time.
void wait_for_next_call() {
  uint64_t ticks = fm::SOUNDDELAY ? fm::SOUNDDELAY : 1;
  pc::machine_wait_cycles(ticks * pc::machine_timer_divisor());
}

// Removes the scratch folder and what is in it.
void remove_scratch() {
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char templ[] = "/dev/shm/mus_fuzz_XXXXXX";
  char templ_tmp[] = "/tmp/mus_fuzz_XXXXXX";
  const char* made = mkdtemp(templ);
  if (!made) made = mkdtemp(templ_tmp);
  if (!made) std::abort();
  // The folder goes when the fuzzer ends by itself (its time or its runs used up); one that
  // stopped on a finding keeps it beside the finding.
  std::atexit(remove_scratch);
  dir = made;
  write_bank(dir + "/B.SND");
  // The converter's messages would drown the fuzzer's.
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string song = dir + "/S.MUS", out = dir + "/S.VOQ";
  write_bytes(song, data, size);
  pc::machine_reset();
  fmconv::ConvertOptions options = {out.c_str(), 1, 0, 1, wait_for_next_call};
  int status = fmconv::Convert(song.c_str(), (dir + "/B.SND").c_str(), &options);
  if (status != 0 && status != 1) std::abort();
  return 0;
}
