// Common set-up of the sound tests: a fresh machine in virtual time with the editor's start-up
// state (FM card, music buffer and timer service in place), helpers to build register streams
// and to feed command parameters to the reading layer, and the speaker's changes as heard.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "buffer/cmd_buffer.h"
#include "platform/audio/audio.h"
#include "platform/machine/machine.h"
#include "platform/audio/speaker.h"
#include "sound/player.h"
#include "voq/reader.h"
#include "voq/session.h"

namespace sound_test {

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override { start(true); }
  void TearDown() override {
    pc::audio_close();
    voqbrush::msRunning = 0;
  }
  // The editor's state after start-up, with or without an FM card.
  void start(bool fm_card) {
    pc::MachineConfig config;
    config.fm_card = fm_card;
    pc::machine_reset(config);
    voqbrush::voq_session_start(fm_card);
    pc::speaker_trace_enable(true);
  }
};

// One record of a register stream: a chip write, or a delay when reg is 255.
struct Rec {
  uint8_t reg;
  uint16_t value;
};
inline Rec ticks(uint16_t n) { return {255, n}; }

// A register stream: the divisor, the records, and optionally the first byte of one more
// record (cut short, as the converter ends its streams).
inline std::vector<uint8_t> stream(uint16_t divisor, const std::vector<Rec>& recs,
                                   bool cut = false) {
  std::vector<uint8_t> s{uint8_t(divisor), uint8_t(divisor >> 8)};
  for (const Rec& r : recs) {
    s.push_back(r.reg);
    s.push_back(uint8_t(r.value));
    s.push_back(uint8_t(r.value >> 8));
  }
  if (cut) s.push_back(255);
  return s;
}

// Puts a stream into the music buffer as a load does.
inline void load(const std::vector<uint8_t>& s) {
  std::memcpy(voqbrush::music_buf, s.data(), s.size());
  voqbrush::midi_len = uint16_t(s.size());
}

// Makes `bytes` the command stream, with the reading cursor before its first byte.
inline void feed(const std::string& bytes) {
  ASSERT_LE(bytes.size(), sizeof voqbrush::filebuffer);
  std::memcpy(voqbrush::filebuffer, bytes.data(), bytes.size());
  voqbrush::end_of_buffer = uint32_t(bytes.size());
  voqbrush::voq.reader.f_ct = UINT32_MAX;  // the next read advances to index 0
}

// A change of what the speaker plays, at a time in ms since `origin`: a divisor, or 0 for
// silence. Times compare equal within 0.02 ms + 0.02 % (a delay of n ms is n x 1193.18
// cycles, cut to whole cycles, so long programs run a little short).
struct Heard {
  double ms;
  uint32_t divisor;
  bool operator==(const Heard& o) const {
    const double tolerance = 0.02 + 0.0002 * (ms > o.ms ? ms : o.ms);
    return divisor == o.divisor && ms - o.ms < tolerance && o.ms - ms < tolerance;
  }
};
inline std::ostream& operator<<(std::ostream& os, const Heard& h) {
  return os << "{" << h.ms << " ms, " << h.divisor << "}";
}

// The speaker's trace since `origin` as heard: only changes of the sound (a tone starting,
// changing its divisor or stopping), times rounded to 0.01 ms.
inline std::vector<Heard> heard(uint64_t origin) {
  std::vector<Heard> out;
  bool on = false;
  uint32_t divisor = 0;
  for (const auto& t : pc::speaker_trace()) {
    if (t.cycles < origin) continue;
    if (t.on == on && (!on || t.divisor == divisor)) continue;
    on = t.on;
    divisor = t.divisor;
    const double ms = double(t.cycles - origin) * 1000.0 / double(pc::kPitHz);
    out.push_back({double(int64_t(ms * 100 + 0.5)) / 100, on ? divisor : 0});
  }
  return out;
}

// The divisor the speaker tone of f Hz loads.
inline uint32_t tone(unsigned f) { return 1193181u / f; }

inline double ms_since(uint64_t origin) {
  return double(pc::machine_cycles() - origin) * 1000.0 / double(pc::kPitHz);
}

}  // namespace sound_test
