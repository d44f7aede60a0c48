// Fuzzing the timbre bank reader: any bytes are a bank file, looked up in the file and in
// memory, added to and written back. Nothing may read or write outside the image or the
// file's bytes, and a bank that was changed and written back must load again with what was
// added.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "converter/bank.h"

namespace {

std::string path;

// Looks up timbres by number (in range and not) and by name.
void look_up(fmconv::BankPtr bank) {
  int16_t def[28];
  for (int16_t n : {0, 1, 2, 7, -1, 1007, 32767}) {
    int16_t index = n;
    fmconv::GetTimbre("", &index, def, bank);
  }
  for (const char* name : {"A", "PIANO1", "EIGHTCHR", "NINECHARS"}) {
    int16_t index = 0;
    fmconv::GetTimbre(name, &index, def, bank);
  }
}

void check(bool ok) {
  if (!ok) std::abort();
}

// Removes the scratch folder and what is in it.
void remove_scratch() {
  std::error_code ignored;
  std::filesystem::remove_all(path.substr(0, path.rfind('/')), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char templ[] = "/dev/shm/bank_fuzz_XXXXXX";
  char templ_tmp[] = "/tmp/bank_fuzz_XXXXXX";
  const char* made = mkdtemp(templ);
  if (!made) made = mkdtemp(templ_tmp);
  if (!made) std::abort();
  // The folder goes when the fuzzer ends by itself (its time or its runs used up); one that
  // stopped on a finding keeps it beside the finding.
  std::atexit(remove_scratch);
  path = std::string(made) + "/B.SND";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  fmconv::BankPtr bank = fmconv::OpenBank(path.c_str(), 0);
  check(bank != nullptr);
  look_up(bank);  // in the file
  bool loaded = fmconv::LoadBank(bank) == 1;
  if (loaded) look_up(bank);  // in memory
  // Adding: a new name, a name of nine characters (cut to eight), and the first name the
  // bank holds (replaced), each with its own definition.
  int16_t defs[3][28];
  for (int d = 0; d < 3; d++)
    for (int e = 0; e < 28; e++) defs[d][e] = static_cast<int16_t>(d * 1000 + e);
  char first[10] = {};
  if (size >= 15) std::memcpy(first, data + 6, 9);
  const char* names[3] = {"ZZNEW", "NINECHARS", first[0] ? first : "A"};
  bool added[3] = {};
  for (int d = 0; d < 3; d++) {
    int16_t index = -1;
    added[d] = fmconv::AddTimbre(names[d], &index, defs[d], bank) == 1;
    if (added[d]) {
      int16_t again = index, def[28];
      check(fmconv::GetTimbre("", &again, def, bank) == 1);
      check(std::memcmp(def, defs[d], sizeof def) == 0);
    }
  }
  bool written = fmconv::CloseBank(bank) == 1;
  if (!(added[0] && written)) return 0;

  // What was written back loads again, and the first addition is there under its name.
  bank = fmconv::OpenBank(path.c_str(), 0);
  check(bank != nullptr);
  check(fmconv::LoadBank(bank) == 1);
  int16_t index = 0, def[28];
  check(fmconv::GetTimbre("ZZNEW", &index, def, bank) == 1);
  // Unless the bank's own first name was ZZNEW too (replaced again by the third addition), it
  // holds the definition added.
  if (std::strcmp(names[2], "ZZNEW") != 0) check(std::memcmp(def, defs[0], sizeof def) == 0);
  fmconv::CloseBank(bank);
  return 0;
}
