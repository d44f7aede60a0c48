// Small songs, banks and scratch directories that the converter tests write themselves, and a
// reader of the VOQ files the converter writes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

// A .MUS song: header fields and the event data (dataSize is its length unless given).
struct Song {
  uint8_t tickBeat = 48;
  uint8_t beatMeasure = 4;
  uint8_t soundMode = 0;
  uint8_t pitchBRange = 1;
  uint16_t basicTempo = 120;
  Bytes events;
  int64_t dataSize = -1;
};
Bytes song_bytes(const Song& song);

// A timbre: 28 entries.
using Timbre = std::vector<int16_t>;
// A timbre whose entries are all small values derived from seed (distinct per seed).
Timbre timbre(int seed);
// A bank file of named timbres, definitions right after the names.
Bytes bank_bytes(const std::vector<std::string>& names, const std::vector<Timbre>& defs);

// A fresh directory under /tmp, removed by the destructor.
struct Scratch {
  Scratch();
  ~Scratch();
  std::string path(const std::string& name) const { return dir + "/" + name; }
  std::string dir;
};

void write_file(const std::string& path, const Bytes& bytes);
Bytes read_file(const std::string& path);
bool file_exists(const std::string& path);

struct Record {
  uint8_t reg;
  uint16_t value;
  bool operator==(const Record&) const = default;
};

// A VOQ music file as the converter writes it.
struct Voq {
  bool ok = false;          // the header parsed and its count matches the bytes after it
  std::string header;       // "I#N>m,t,r,"
  int mode = -1;
  uint32_t count = 0;       // t * 1000 + r
  uint16_t divisor = 0;     // the 2 bytes after the header
  std::vector<Record> records;  // whole records
  int cut_reg = -1;         // the register byte of the cut last record
};
Voq parse_voq(const Bytes& file);

// Records of the recording before the song's events: card test, warm reset, SetMode.
constexpr size_t kInitRecords = 6 + 175;
constexpr size_t kMelodicModeRecords = 136;
constexpr size_t kPercussionModeRecords = 191;

}  // namespace fixtures

namespace fixtures {

// One conversion in virtual time on a fresh machine.
struct ConvertSetup {
  int mode = 1;              // -1: answer the prompt with `answer`
  char answer = '1';         // a key typed after the song
  bool cut = true;           // stop recording after the first (255, 1) after the end
  bool keyboard = false;     // wait by polling the keyboard (else one clock tick at a time)
  bool card = true;
  int64_t esc_at_ms = -1;    // Esc typed at this virtual time
  std::vector<Timbre> bank = {timbre(0), timbre(1), timbre(2)};
  Bytes bank_file;           // used instead of `bank` when not empty
  Bytes old_output;          // when not empty, S.VOQ holds these bytes before the conversion
};

struct Conversion {
  int status = -1;
  std::string out, err;      // what the converter printed
  Bytes file;                // the output file (song S.MUS gives S.VOQ)
  bool file_made = false;
  Voq voq;
  uint64_t cycles = 0;       // machine time when the conversion returned
  bool timer_given_back = false;
};
Conversion convert(const Song& song, const ConvertSetup& setup = ConvertSetup{});

// The records after the set-up (card test, warm reset and the song's SetMode).
std::vector<Record> song_records(const Conversion& run, int soundMode = 0);
// The values of the delay records among them, in order.
std::vector<uint16_t> delays(const std::vector<Record>& records);

}  // namespace fixtures
