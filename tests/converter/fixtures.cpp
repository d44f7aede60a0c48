/*
 * Builds song and bank files byte by byte, runs the converter on them inside the test process, and
 * parses the recording it leaves. convert ties the helpers together: it writes the inputs to a
 * scratch directory, resets the simulated machine, captures the printed text, and copies every
 * result into a Conversion before the directory goes. song_records and delays then narrow the
 * parsed records to what a test compares. The machine is shared by the whole process, so each
 * conversion starts by resetting it.
 */
#include "fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fixtures {

static void put16(Bytes& b, size_t at, unsigned v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// A dataSize of zero or more goes into the header even when it disagrees with the events, which
// lets a test claim 400 bytes and supply 5. The 32-bit size is stored as two 16-bit halves, low
// half first.
Bytes song_bytes(const Song& song) {
  Bytes b;
  b.reserve(70 + song.events.size());
  b.resize(70, 0);
  b[0] = 1;
  b[36] = song.tickBeat;
  b[37] = song.beatMeasure;
  uint32_t size = song.dataSize >= 0 ? static_cast<uint32_t>(song.dataSize) : static_cast<uint32_t>(song.events.size());
  put16(b, 42, size & 0xFFFF);
  put16(b, 44, size >> 16);
  b[58] = song.soundMode;
  b[59] = song.pitchBRange;
  put16(b, 60, song.basicTempo);
  b.insert(b.end(), song.events.begin(), song.events.end());
  return b;
}

// Seeds 0, 1 and 2 start with 0, 7 and 14; seeds 16 apart would give equal timbres.
Timbre timbre(int seed) {
  Timbre t(28);
  for (int i = 0; i < 28; i++) t[i] = static_cast<int16_t>((seed * 7 + i * 3) % 16);
  return t;
}

// Layout: 6 header bytes, 9 per name, then 56 per timbre (28 entries of 2 bytes). Three timbres
// put the definitions at 33 and make 201 bytes. defs needs at least as many timbres as there are
// names.
Bytes bank_bytes(const std::vector<std::string>& names, const std::vector<Timbre>& defs) {
  size_t n = names.size();
  Bytes b(6 + 65 * n, 0);
  b[0] = 1;
  put16(b, 2, static_cast<unsigned>(n));
  put16(b, 4, static_cast<unsigned>(6 + 9 * n));
  for (size_t i = 0; i < n; i++) {
    // A shorter name is padded with zeros; one of nine characters fills its field with no
    // terminator.
    for (size_t c = 0; c < names[i].size() && c < 9; c++) b[6 + 9 * i + c] = static_cast<uint8_t>(names[i][c]);
    for (int e = 0; e < 28; e++) put16(b, 6 + 9 * n + 56 * i + 2 * e, static_cast<uint16_t>(defs[i][e]));
  }
  return b;
}

Scratch::Scratch() {
  // mkdtemp replaces the X's in place, so this must be a writable array.
  char templ[] = "/tmp/converter_test_XXXXXX";
  // A shared folder in its place would let runs meet: no folder, no test.
  if (!mkdtemp(templ)) {
    std::perror("mkdtemp");
    std::abort();
  }
  dir = templ;
}

Scratch::~Scratch() {
  // With an error code, remove_all reports a failure here instead of throwing out of the
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

void write_file(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

Bytes read_file(const std::string& path) {
  Bytes b;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return b;
  // An int keeps EOF distinct from the byte 255, which recordings contain.
  int c;
  while ((c = std::fgetc(f)) != EOF) b.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return b;
}

bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

// ok stays false on every early return, though fields parsed by then remain set.
Voq parse_voq(const Bytes& file) {
  Voq v;
  std::string text(file.begin(), file.end());
  if (text.rfind("I#N>", 0) != 0) return v;
  size_t pos = 4;
  unsigned nums[3];
  for (unsigned& n : nums) {
    size_t comma = text.find(',', pos);
    if (comma == std::string::npos || comma == pos) return v;
    n = static_cast<unsigned>(std::stoul(text.substr(pos, comma - pos)));
    pos = comma + 1;
  }
  v.header = text.substr(0, pos);
  v.mode = static_cast<int>(nums[0]);
  // "I#N>1,2,345," gives 2345.
  v.count = nums[1] * 1000 + nums[2];
  if (file.size() - pos != v.count || v.count < 3) return v;
  // Low byte first: 0x8C 0x30 is 0x308C, 12428.
  v.divisor = static_cast<uint16_t>(file[pos] | (file[pos + 1] << 8));
  size_t at = pos + 2;
  while (at + 3 <= file.size()) {
    v.records.push_back({file[at], static_cast<uint16_t>(file[at + 1] | (file[at + 2] << 8))});
    at += 3;
  }
  // The count covers 2 divisor bytes, whole records of 3 and one cut byte, so a count of 9 means
  // two records.
  if (file.size() - at != 1) return v;
  v.cut_reg = file[at];
  v.ok = true;
  return v;
}

}  // namespace fixtures

#include <gtest/gtest.h>

#include "converter/fmconv.h"
#include "fm/timer.h"
#include "platform/host/host.h"
#include "platform/machine/machine.h"
#include "platform/machine/ports.h"

namespace fixtures {

static void wait_one_tick() { pc::machine_wait_cycles(pc::machine_timer_divisor()); }

Conversion convert(const Song& song, const ConvertSetup& setup) {
  Scratch s;
  write_file(s.path("S.MUS"), song_bytes(song));
  if (!setup.bank_file.empty()) {
    write_file(s.path("B.SND"), setup.bank_file);
  } else {
    std::vector<std::string> names;
    for (size_t i = 0; i < setup.bank.size(); i++) names.push_back("T" + std::to_string(i));
    write_file(s.path("B.SND"), bank_bytes(names, setup.bank));
  }
  if (!setup.old_output.empty()) write_file(s.path("S.VOQ"), setup.old_output);
  pc::MachineConfig config;
  config.fm_card = setup.card;
  pc::machine_reset(config);
  if (setup.esc_at_ms >= 0) pc::script_type(pc::ms_cycles(static_cast<uint64_t>(setup.esc_at_ms)), "\x1b");
  // The prompt's answer comes long after any song of these tests.
  if (setup.mode < 0) pc::script_type(pc::ms_cycles(600000), std::string(1, setup.answer));
  fmconv::ConvertOptions options = {nullptr, setup.mode, 0, setup.cut ? 1 : 0, setup.keyboard ? nullptr : wait_one_tick};
  Conversion run;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  run.status = fmconv::Convert(s.path("S.MUS").c_str(), s.path("B.SND").c_str(), &options);
  run.out = testing::internal::GetCapturedStdout();
  run.err = testing::internal::GetCapturedStderr();
  run.cycles = pc::machine_cycles();
  run.timer_given_back = pc::getvect(8) != fm::CLKINT;
  // Kept apart from the contents because read_file returns empty for a missing file too.
  run.file_made = file_exists(s.path("S.VOQ"));
  run.file = read_file(s.path("S.VOQ"));
  run.voq = parse_voq(run.file);
  return run;
}

std::vector<Record> song_records(const Conversion& run, int soundMode) {
  // Skips 181 + 136 = 317 records in melodic mode, 181 + 191 = 372 in percussion mode, so
  // soundMode must match the song's.
  size_t from = kInitRecords + (soundMode ? kPercussionModeRecords : kMelodicModeRecords);
  if (run.voq.records.size() < from) return {};
  return std::vector<Record>(run.voq.records.begin() + static_cast<long>(from), run.voq.records.end());
}

std::vector<uint16_t> delays(const std::vector<Record>& records) {
  std::vector<uint16_t> d;
  for (const Record& r : records)
    if (r.reg == 255) d.push_back(r.value);
  return d;
}

}  // namespace fixtures
