// The song player: events, timing bytes, running status, the volume cache, tempo, errors.
#include <gtest/gtest.h>

#include "converter/mus_player.h"
#include "fixtures.h"
#include "fm/adlib.h"
#include "platform/machine/machine.h"

namespace {

using namespace fixtures;
using R = Record;

// The registers of the release of voices 0..10 (the stop releases 9 and 10 in melodic mode
// too), then the song's end record.
std::vector<uint8_t> release_regs() {
  std::vector<uint8_t> regs;
  for (int v = 0; v <= 10; v++) {
    regs.push_back(static_cast<uint8_t>(0xA0 + v));
    regs.push_back(static_cast<uint8_t>(0xB0 + v));
  }
  return regs;
}

std::vector<uint8_t> regs_of(const std::vector<Record>& records) {
  std::vector<uint8_t> regs;
  for (const Record& r : records) regs.push_back(r.reg);
  return regs;
}

TEST(Tempo, DivisorFromTempoAndTicksPerBeat) {
  struct Case {
    uint16_t tempo;
    uint8_t tickBeat;
    uint16_t divisor;
  };
  const Case cases[] = {
      {120, 48, 12428},  // 96 ticks a second
      {10, 24, 62798},   // 4 a second, raised to the slowest rate of 19
      {59, 1, 0},        // below one tick a second: the standard rate
      {1, 59, 0},
      {60, 19, 62798},   // exactly 19
      {120, 240, 2485},  // the rate of real songs
      {0, 48, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tempo << " x " << c.tickBeat);
    Song song;
    song.basicTempo = c.tempo;
    song.tickBeat = c.tickBeat;
    song.events = {0, 0xFC};
    Conversion run = convert(song);
    ASSERT_TRUE(run.voq.ok);
    // The divisor is the stream's first two bytes (low byte first) ...
    EXPECT_EQ(run.voq.divisor, c.divisor);
    // ... and the rate the player ran at until the song ended.
    EXPECT_EQ(fmconv::x_count, c.divisor);
  }
  // 120 and 48 put the bytes 0x8C 0x30 right after the header.
  Song song;
  song.events = {0, 0xFC};
  Conversion run = convert(song);
  size_t header = run.voq.header.size();
  ASSERT_GT(run.file.size(), header + 2);
  EXPECT_EQ(run.file[header], 0x8C);
  EXPECT_EQ(run.file[header + 1], 0x30);
}

TEST(Tempo, TempoMessageChangesThePlayingSpeedButNotTheRecordedDelays) {
  // 0xF0 0x7F 0x00 integer fraction 0xF7: basicTempo 100 x (1 + 64/128) = 150 beats a minute.
  Song plain;
  plain.basicTempo = 100;
  plain.events = {0, 0x90, 60, 100, 200, 0x80, 60, 0, 200, 0x80, 60, 0, 1, 0xFC};
  Song faster = plain;
  faster.events = {0, 0xF0, 0x7F, 0x00, 0x01, 0x40, 0xF7, 0, 0x90, 60, 100, 200, 0x80, 60, 0, 200, 0x80, 60, 0, 1, 0xFC};
  Conversion a = convert(plain), b = convert(faster);
  ASSERT_TRUE(a.voq.ok && b.voq.ok);
  // The message itself records nothing and the divisor in the file stays the song's first.
  EXPECT_EQ(a.voq.records, b.voq.records);
  EXPECT_EQ(b.voq.divisor, 14914);
  // 401 ticks at 150 instead of 100 beats a minute: two thirds of the time.
  double ratio = static_cast<double>(b.cycles) / static_cast<double>(a.cycles);
  EXPECT_NEAR(ratio, 2.0 / 3.0, 0.02);
  // Any other system-exclusive message is skipped through its 0xF7.
  Song other = plain;
  other.events = {0, 0xF0, 0x43, 0x12, 0x00, 0xF7, 0, 0x90, 60, 100, 200, 0x80, 60, 0, 200, 0x80, 60, 0, 1, 0xFC};
  Conversion c = convert(other);
  EXPECT_EQ(c.voq.records, a.voq.records);
  EXPECT_NEAR(static_cast<double>(c.cycles) / static_cast<double>(a.cycles), 1.0, 0.01);
}

TEST(Timing, DelayRecordsFollowTheEventsOfEachMoment) {
  struct Case {
    const char* what;
    Bytes events;
    std::vector<uint16_t> delays;
  };
  const Case cases[] = {
      {"plain", {0x30, 0x90, 60, 100, 5, 0x80, 60, 0, 7, 0xFC}, {5, 7, 0}},
      {"same moment", {0, 0x90, 60, 100, 0, 0x91, 62, 100, 0, 0x92, 64, 100, 9, 0xFC}, {9, 0}},
      {"overflow plus next byte", {0, 0x90, 60, 100, 0xF8, 0x10, 0x80, 60, 0, 1, 0xFC}, {256, 1, 0}},
      {"overflow plus 0", {0, 0x90, 60, 100, 0xF8, 0x00, 0x80, 60, 0, 1, 0xFC}, {240, 1, 0}},
      {"two overflows", {0, 0x90, 60, 100, 0xF8, 0xF8, 0x05, 0x80, 60, 0, 1, 0xFC}, {240, 245, 1, 0}},
      {"overflow in event position", {0, 0x90, 60, 100, 3, 0xF8, 0x02, 0x80, 60, 0, 1, 0xFC}, {3, 242, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Song song;
    song.events = c.events;
    Conversion run = convert(song);
    ASSERT_EQ(run.status, 0);
    ASSERT_TRUE(run.voq.ok);
    EXPECT_EQ(delays(song_records(run)), c.delays);
    // The file ends with the end record and the cut first (255, 1).
    EXPECT_EQ(run.voq.records.back(), (R{255, 0}));
    EXPECT_EQ(run.voq.cut_reg, 255);
    EXPECT_EQ(std::vector<uint8_t>(run.file.end() - 4, run.file.end()), (Bytes{0xFF, 0x00, 0x00, 0xFF}));
  }
}

TEST(Timing, TwoOverflowsLeaveNoEventBetweenTheirDelays) {
  Song song;
  song.events = {0, 0x90, 60, 100, 0xF8, 0xF8, 0x05, 0x80, 60, 0, 1, 0xFC};
  Conversion run = convert(song);
  std::vector<Record> rec = song_records(run);
  // volume, note on (2), 240, 245, note off (2), 1
  ASSERT_GE(rec.size(), 8u);
  EXPECT_EQ(regs_of(std::vector<Record>(rec.begin(), rec.begin() + 8)),
            (std::vector<uint8_t>{0x43, 0xA0, 0xB0, 255, 255, 0xA0, 0xB0, 255}));
}

TEST(Events, EachKindMakesItsDriverCall) {
  Song song;
  song.pitchBRange = 2;
  song.events = {
      0, 0xC0, 1,          // timbre 1 on voice 0: both slots (8 + 7 writes)
      1, 0x90, 60, 100,    // volume, then note on
      1, 0xE0, 0x00, 0x50, // pitch bend 0x2800 (+3/4 of the range): the sounding note moves
      1, 0xA0, 30,         // after-touch: a volume write
      1, 0xB0, 7, 100,     // controller: ignored
      1, 0xD0, 9,          // channel pressure: ignored
      1, 0x80, 60, 64,     // note off
      1, 0xFC};
  Conversion run = convert(song);
  ASSERT_EQ(run.status, 0);
  std::vector<Record> rec = song_records(run);
  std::vector<uint8_t> expected = {0xBD, 0x08, 0x40, 0xC0, 0x60, 0x80, 0x20, 0xE0,
                                   0xBD, 0x08, 0x43, 0x63, 0x83, 0x23, 0xE3, 255,
                                   0x43, 0xA0, 0xB0, 255,
                                   0xA0, 0xB0, 255,
                                   0x43, 255,
                                   255,
                                   255,
                                   0xA0, 0xB0, 255};
  std::vector<uint8_t> got = regs_of(rec);
  ASSERT_GE(got.size(), expected.size());
  EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + static_cast<long>(expected.size())), expected);
  // Note on at pitch 48 (block 4): key on; the bend moves the sounding note, keyed on.
  EXPECT_EQ(rec[18], (R{0xB0, 0x31}));
  EXPECT_EQ(rec[20], (R{0xA0, fm::fNumNotes[12][0]}));  // +12/25 semitone
  EXPECT_EQ(rec[21].value & 0x20, 0x20);
  EXPECT_EQ(rec[28].value & 0x20, 0);
  // The recorded values of the timbre are the driver's: wave select from entry 26.
  EXPECT_EQ(rec[7], (R{0xE0, static_cast<uint16_t>(timbre(1)[26] & 3)}));
}

TEST(Events, NoteOnVolumeIsSentOnlyWhenItChanges) {
  Song song;
  song.events = {0, 0x90, 60, 100,   // volume 100 sent
                 1, 0x90, 62, 100,   // same: not sent
                 1, 0x90, 64, 90,    // sent
                 1, 0xA0, 50,        // after-touch: sent, but the cache keeps 90
                 1, 0x90, 65, 90,    // not sent
                 1, 0x90, 67, 0,     // volume 0: a note off, no volume
                 1, 0x91, 60, 90,    // another voice has its own cache: sent
                 1, 0xFC};
  Conversion run = convert(song);
  std::vector<Record> rec = song_records(run);
  std::vector<uint16_t> volume_writes;
  std::vector<uint16_t> volume_regs;
  for (const Record& r : rec)
    if (r.reg == 0x43 || r.reg == 0x44) {
      volume_writes.push_back(r.value);
      volume_regs.push_back(r.reg);
    }
  // Voice 0's carrier (0x43): 100, 90, 50; voice 1's (0x44): 90.
  EXPECT_EQ(volume_regs, (std::vector<uint16_t>{0x43, 0x43, 0x43, 0x44}));
  EXPECT_EQ(volume_writes, (std::vector<uint16_t>{13, 18, 38, 18}));
  std::vector<uint8_t> regs = regs_of(rec);
  const std::vector<uint8_t> expected = {0x43, 0xA0, 0xB0, 255, 0xA0, 0xB0, 255, 0x43, 0xA0, 0xB0, 255, 0x43, 255,
                                         0xA0, 0xB0, 255, 0xA0, 0xB0, 255, 0x44, 0xA1, 0xB1, 255};
  ASSERT_GE(regs.size(), expected.size());
  EXPECT_EQ(std::vector<uint8_t>(regs.begin(), regs.begin() + static_cast<long>(expected.size())), expected);
  // The volume-0 note on is a key off of voice 0.
  EXPECT_EQ(rec[17].value & 0x20, 0);
}

TEST(Events, RunningStatusReusesTheLastStatus) {
  Song song;
  song.events = {0, 0x90, 60, 100, 0, 62, 100, 1, 64, 0, 1, 0xFC};
  Conversion run = convert(song);
  std::vector<uint8_t> regs = regs_of(song_records(run));
  ASSERT_GE(regs.size(), 9u);
  EXPECT_EQ(std::vector<uint8_t>(regs.begin(), regs.begin() + 9),
            (std::vector<uint8_t>{0x43, 0xA0, 0xB0, 0xA0, 0xB0, 255, 0xA0, 0xB0, 255}));
}

TEST(Events, VoicesTheModeDoesNotHaveAreReadAndIgnored) {
  // Melodic mode: voices 9..15 make no writes (a missing timbre is not even looked up), and
  // their status still becomes the running status.
  Song melodic;
  melodic.events = {0, 0x99, 60, 100, 1, 0xC9, 77, 1, 0xEA, 0, 64, 1, 0xAB, 30, 1, 0x8F, 1, 2,
                    1, 0x9C, 60, 100, 1, 62, 100, 1, 0xFC};
  Conversion a = convert(melodic);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(regs_of(song_records(a)).size(), 7u + 22u + 1u);
  EXPECT_EQ(delays(song_records(a)), (std::vector<uint16_t>{1, 1, 1, 1, 1, 1, 1, 0}));
  // Percussion mode: voice 9 (cymbal) plays, 11 does not.
  Song perc;
  perc.soundMode = 1;
  perc.events = {0, 0x99, 60, 100, 1, 0x9B, 60, 100, 1, 0xFC};
  Conversion b = convert(perc);
  std::vector<Record> rec = song_records(b, 1);
  ASSERT_GE(rec.size(), 4u);
  EXPECT_EQ(rec[0].reg, 0x55);  // the cymbal's slot 17 volume
  EXPECT_EQ(rec[1], (R{0xBD, 0x22}));
  EXPECT_EQ(rec[2], (R{255, 1}));
  EXPECT_EQ(rec[3], (R{255, 1}));
}

TEST(Events, ABadStatusIsReportedAndPlayingResumesAtTheNextStatus) {
  struct Case {
    const char* what;
    Bytes events;
    const char* message;
    std::vector<uint16_t> delays;
  };
  const Case cases[] = {
      // The byte before the next status is read as the timing byte.
      {"system status", {0, 0x90, 60, 100, 0x10, 0xF1, 5, 7, 0x91, 62, 100, 1, 0xFC}, "\n\rBad MIDI status byte: 241", {16, 7, 1, 0}},
      // Data before any status: status 0.
      {"no status yet", {0, 0x40, 0x41, 3, 0x90, 60, 100, 1, 0xFC}, "\n\rBad MIDI status byte: 0", {3, 1, 0}},
      // An overflow met while skipping is the timing byte itself.
      {"overflow", {0, 0x90, 60, 100, 2, 0xFE, 5, 0xF8, 0x10, 0x91, 60, 100, 1, 0xFC}, "\n\rBad MIDI status byte: 254", {2, 256, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Song song;
    song.events = c.events;
    Conversion run = convert(song);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    EXPECT_EQ(delays(song_records(run)), c.delays);
  }
}

TEST(Events, AMissingTimbreEndsTheConversionAndWritesNothing) {
  Song song;
  song.events = {0, 0x90, 60, 100, 4, 0xC1, 3, 4, 0x91, 60, 100, 1, 0xFC};
  Conversion run = convert(song);  // the bank holds timbres 0..2
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("\n\rTimbre not found: 3"), std::string::npos) << run.out;
  EXPECT_FALSE(run.file_made);
  // An output file that was there stays as it was.
  ConvertSetup setup;
  setup.old_output = Bytes{'o', 'l', 'd'};
  run = convert(song, setup);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.file, setup.old_output);
  EXPECT_TRUE(run.timer_given_back);
  // The last timbre of the bank is found.
  song.events = {0, 0xC1, 2, 1, 0xFC};
  EXPECT_EQ(convert(song).status, 0);
}

TEST(Events, SongDataThatRunsOutEndsTheSongThere) {
  struct Case {
    const char* what;
    Bytes events;
    int64_t dataSize;
    std::vector<uint16_t> delays;
  };
  const Case cases[] = {
      {"no end byte", {0, 0x90, 60, 100, 5, 0x80, 60, 0, 2}, -1, {5, 2, 0}},
      {"dataSize past the file", {0, 0x90, 60, 100, 5}, 400, {5, 0}},
      {"dataSize before the end byte", {0, 0x90, 60, 100, 5, 0x80, 60, 0, 2, 0xFC}, 5, {5, 0}},
      {"inside an event", {0, 0x90, 60}, -1, {0}},
      {"no data", {}, -1, {0}},
      {"an overflow at the end", {0, 0x90, 60, 100, 0xF8}, -1, {240, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Song song;
    song.events = c.events;
    song.dataSize = c.dataSize;
    Conversion run = convert(song);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("song data ends without an end mark"), std::string::npos);
    ASSERT_TRUE(run.voq.ok);
    EXPECT_EQ(delays(song_records(run)), c.delays);
    EXPECT_EQ(run.voq.cut_reg, 255);
  }
}

TEST(Stop, TheEndReleasesEveryVoiceAndReturnsToTheStandardRate) {
  Song song;
  song.events = {0, 0x90, 60, 100, 3, 0xFC};
  Conversion run = convert(song);
  std::vector<Record> rec = song_records(run);
  std::vector<uint8_t> tail = release_regs();
  tail.push_back(255);
  ASSERT_GE(rec.size(), tail.size());
  EXPECT_EQ(regs_of(std::vector<Record>(rec.end() - static_cast<long>(tail.size()), rec.end())), tail);
}

TEST(Stop, EscReleasesTheVoicesAndTheRecordingEndsThere) {
  Song song;
  song.events = {0, 0x90, 60, 100};
  for (int i = 0; i < 40; i++) song.events.insert(song.events.end(), {24, 0x90, static_cast<uint8_t>(60 + i % 5), 100});
  song.events.insert(song.events.end(), {1, 0xFC});
  ConvertSetup setup;
  setup.cut = false;
  setup.keyboard = true;
  setup.esc_at_ms = 1000;  // about 4 moments of 24 ticks into the song
  Conversion run = convert(song, setup);
  ASSERT_EQ(run.status, 0);
  ASSERT_TRUE(run.voq.ok);
  std::vector<Record> rec = song_records(run);
  // The song never reached its end: no (255, 0) record.
  for (const Record& r : rec) EXPECT_FALSE(r.reg == 255 && r.value == 0);
  // After the last moment's delay: the release of voices 0..10 and then only (255, 1) records
  // until the timer was removed; the last record is cut to its register byte.
  size_t last_delay = rec.size();
  while (last_delay > 0 && !(rec[last_delay - 1].reg == 255 && rec[last_delay - 1].value == 24)) last_delay--;
  ASSERT_GT(last_delay, 0u);
  std::vector<Record> after(rec.begin() + static_cast<long>(last_delay), rec.end());
  std::vector<uint8_t> regs = regs_of(after);
  regs.push_back(static_cast<uint8_t>(run.voq.cut_reg));
  std::vector<uint8_t> expected = release_regs();
  ASSERT_GE(regs.size(), expected.size());
  EXPECT_EQ(std::vector<uint8_t>(regs.begin(), regs.begin() + static_cast<long>(expected.size())), expected);
  for (size_t i = expected.size(); i < after.size(); i++) EXPECT_EQ(after[i], (R{255, 1}));
  // Esc came after about a second of the song's five.
  size_t moments = delays(rec).size();
  EXPECT_GE(moments, 3u);
  EXPECT_LE(moments, 6u);
}

TEST(Progress, MeasuresAndBeatsAsTheSongPlays) {
  Song song;
  song.tickBeat = 2;
  song.beatMeasure = 2;
  song.events = {0, 0x90, 60, 100};
  for (int i = 0; i < 13; i++) song.events.insert(song.events.end(), {1, 0x80, 60, 0});
  song.events.insert(song.events.end(), {1, 0xFC});
  Conversion run = convert(song);
  // Ticks 0..14: a measure every 4 ticks, a beat every 2; the first line holds measures 0..2.
  const std::string expected =
      "\nPress ESC key to stop\n\r"
      "\tMeasure: 000 * \tMeasure: 001 * * \tMeasure: 002 * * \n\r\tMeasure: 003 * * ";
  size_t at = run.out.find("\nPress ESC");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(run.out.substr(at, expected.size()), expected);
  // Without beats per measure, or ticks per beat, the time played is shown instead: a song of
  // 50 ticks at 19 (raised from 4) or 18.2 ticks a second plays for under 3 seconds.
  Song timed;
  timed.events = {0, 0x90, 60, 100};
  for (int i = 0; i < 49; i++) timed.events.insert(timed.events.end(), {1, 0x80, 60, 0});
  timed.events.insert(timed.events.end(), {1, 0xFC});
  for (auto [tickBeat, beatMeasure] : {std::pair{2, 0}, std::pair{0, 4}}) {
    timed.tickBeat = static_cast<uint8_t>(tickBeat);
    timed.beatMeasure = static_cast<uint8_t>(beatMeasure);
    Conversion quiet = convert(timed);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out.find("Measure"), std::string::npos);
    EXPECT_NE(quiet.out.find("\nPress ESC key to stop\n\r\tTime: 0:00 * * "), std::string::npos) << testing::PrintToString(quiet.out);
  }
}

}  // namespace
