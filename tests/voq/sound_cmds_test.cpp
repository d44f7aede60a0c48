// The `n` and `N` commands as the interpreter runs them: parameters, loading, playing,
// windows, modes without a music buffer, chip reset and tempo.
#include "platform/machine/dos.h"
#include "tests/sound/fixture.h"
#include "voq/commands.h"
#include "voq/interp.h"

namespace {

using namespace sound_test;
using voqbrush::midi_len;
using voqbrush::msRunning;
using voqbrush::num_ct;
using voqbrush::t_ct;

std::string bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Runs one command group, as the replay driver hands it over after "I#".
void run_group(const std::string& text) {
  feed("#" + text);
  voqbrush::voq.reader.f_ct = 0;
  voqbrush::do_graphics();
}

// Runs the N handler alone on `params` (what follows its chain character).
void run_N(const std::string& params) {
  feed(params);
  voqbrush::gr_group group{};
  voqbrush::cmd_N(group);
}

class MusicCommand : public SoundTest {};

// Twenty bytes: divisor 1193 and six records.
const std::vector<uint8_t> kSong = stream(
    1193, {{0x20, 1}, ticks(1), {0x23, 1}, ticks(1), {0x40, 0x3F}, ticks(1)});

TEST_F(MusicCommand, LoadsAndPlaysThenPlaysWindows) {
  ASSERT_EQ(kSong.size(), 20u);
  run_group("N>1,0,20," + bytes(kSong));
  EXPECT_EQ(midi_len, 20);
  EXPECT_EQ(std::vector<uint8_t>(voqbrush::music_buf, voqbrush::music_buf + 20), kSong);
  EXPECT_EQ(num_ct, 2);
  EXPECT_EQ(t_ct, 19);
  EXPECT_EQ(int(msRunning), 1);
  EXPECT_EQ(voqbrush::qzx, 1193);
  EXPECT_EQ(pc::machine_timer_divisor(), 1193u);

  struct Window {
    const char* params;
    int32_t num_ct, t_ct;
  };
  const Window windows[] = {
      {"N>3,0,5,0,14:", 5, 13},
      {"N>3,0,17,0,14:", 10, 13},  // 17 gives 17, above 13 - 3
      {"N>3,0,0,9,0:", 2, 19},     // the end is held to the bytes loaded
      {"N>3,0,0,0,0:", -2, 1},     // an end before the start: nothing sensible to play
      {"N>9:", 2, 19},             // a mode outside 0..5 plays from the start
  };
  for (const Window& w : windows) {
    run_group(w.params);
    EXPECT_EQ(num_ct, w.num_ct) << w.params;
    EXPECT_EQ(t_ct, w.t_ct) << w.params;
    EXPECT_EQ(int(msRunning), 1) << w.params;
  }
  // The last start plays to its end: three groups a millisecond apart.
  pc::delay(10);
  EXPECT_EQ(int(msRunning), 0);
  EXPECT_EQ(num_ct, 20);
}

TEST_F(MusicCommand, ByteCountsAndWhatIsConsumed) {
  struct Case {
    std::string params;
    uint16_t loaded;
  };
  const Case cases[] = {
      {"0,0,20," + bytes(kSong), 20},
      {"0,0,0,", 0},
      {"0,1,2,", 1002},
  };
  for (const Case& c : cases) {
    run_N(c.params + std::string(1002, 'Z') + "Y");
    EXPECT_EQ(midi_len, c.loaded);
    // What follows the song is left to be read.
    EXPECT_EQ(voqbrush::get_char(), c.loaded == 1002 ? 'Y' : 'Z') << c.params.substr(0, 6);
    EXPECT_EQ(int(msRunning), 0);
  }
  // 65,535 is taken as the size of the buffer, 65,534; bytes past the end of the command
  // stream read as 0.
  run_N("0,65,535,\x01\x02");
  EXPECT_EQ(midi_len, 65534);
  EXPECT_EQ(voqbrush::music_buf[0], 1);
  EXPECT_EQ(voqbrush::music_buf[1], 2);
  EXPECT_EQ(voqbrush::music_buf[65533], 0);
  EXPECT_EQ(voqbrush::get_char(), 0);
}

TEST_F(MusicCommand, LoadingWhilePlayingStopsThePlayerFirst) {
  run_group("N>1,0,20," + bytes(kSong));
  ASSERT_EQ(int(msRunning), 1);
  run_N("0,0,20," + bytes(kSong));
  EXPECT_EQ(int(msRunning), 0);
  run_N("2:");
  EXPECT_EQ(int(msRunning), 1);
}

TEST_F(MusicCommand, NothingPlaysWithPlaybackOffOrNothingLoaded) {
  run_N("2:");
  EXPECT_EQ(int(msRunning), 0);  // nothing loaded yet
  voqbrush::midi_on = 0;
  run_N("1,0,20," + bytes(kSong));
  EXPECT_EQ(midi_len, 20);
  EXPECT_EQ(int(msRunning), 0);
  run_N("3,0,2,0,19:");
  EXPECT_EQ(int(msRunning), 0);
}

TEST_F(MusicCommand, WithoutAMusicBufferTheSongIsSkipped) {
  start(false);
  struct Case {
    std::string params;
  };
  const Case cases[] = {
      {"1,0,20," + bytes(kSong)},
      {"0,0,20," + bytes(kSong)},
      {"2:"},
      {"3,0,5,0,14:"},
  };
  for (const Case& c : cases) {
    run_N(c.params + "Z");
    EXPECT_EQ(voqbrush::get_char(), 'Z') << c.params.substr(0, 6);
    EXPECT_EQ(midi_len, 0);
    EXPECT_EQ(int(msRunning), 0);
  }
  // The tempo command reads its numbers and leaves the clock alone.
  run_N("5,1,193:Z");
  EXPECT_EQ(voqbrush::get_char(), 'Z');
  EXPECT_EQ(pc::machine_timer_divisor(), 65536u);
}

TEST_F(MusicCommand, TempoChangesTheRateOfThePlayingSong) {
  std::vector<Rec> recs(400, ticks(1));
  load(stream(1193, recs));
  run_N("2:");
  pc::delay(50);
  const int32_t before = num_ct;
  run_N("5,2,386:");  // twice the divisor: half the rate
  EXPECT_EQ(pc::machine_timer_divisor(), 2386u);
  pc::delay(100);
  EXPECT_NEAR((num_ct - before) / 3.0, 50.0, 2.0);
}

TEST_F(MusicCommand, ChipResetLeavesThePlayerRunning) {
  std::vector<Rec> recs(400, ticks(1));
  load(stream(1193, recs));
  run_N("2:");
  pc::delay(20);
  const int32_t at = num_ct;
  run_N("4:");
  EXPECT_EQ(int(msRunning), 1);
  EXPECT_EQ(num_ct, at);
  pc::delay(20);
  EXPECT_NEAR((num_ct - at) / 3.0, 20.0, 2.0);
}

class SpeakerCommand : public SoundTest {};

TEST_F(SpeakerCommand, TonesAndSweeps) {
  struct Case {
    const char* group;
    std::vector<Heard> heard;
    double ms;
  };
  const Case cases[] = {
      {"n>1,1000,500,100,10,0,1:",
       {{0, tone(1000)}, {10, tone(900)}, {20, tone(800)}, {30, tone(700)}, {40, tone(600)},
        {50, 0}},
       50},
      // Upwards, then 5 ms more, and the last tone left on.
      {"n>1,500,800,100,10,5,0:", {{0, tone(500)}, {10, tone(600)}, {20, tone(700)}}, 35},
      // A step below 1 is 1; the end value itself never sounds.
      {"n>1,100,103,0,2,0,1:", {{0, tone(100)}, {2, tone(101)}, {4, tone(102)}, {6, 0}}, 6},
      {"n>0,440,20,1:", {{0, tone(440)}, {20, 0}}, 20},
      {"n>0,440,20,0:", {{0, tone(440)}}, 20},
      // A negative frequency becomes 0, which changes nothing.
      {"n>0,+5,20,0:", {}, 20},
      // Down from 0 to -29,999 in steps of 9,999: counted beyond 16 bits, the sweep ends
      // after four tones instead of wrapping around forever. Negative tones reach the speaker
      // as unsigned 16-bit frequencies (0 changes nothing).
      {"n>1,0,!9999,9999,1,0,1:",
       {{1, tone(65536 - 9999)}, {2, tone(65536 - 19998)}, {3, tone(65536 - 29997)}, {4, 0}},
       4},
      // Other kinds read nothing more.
      {"n>2:", {}, 0},
  };
  for (const Case& c : cases) {
    start(true);
    const uint64_t t0 = pc::machine_cycles();
    run_group(c.group);
    EXPECT_EQ(heard(t0), c.heard) << c.group;
    EXPECT_NEAR(ms_since(t0), c.ms, 0.05) << c.group;
  }
}

TEST_F(SpeakerCommand, OtherKindsLeaveTheirParametersToTheStream) {
  feed("2,5,Z");
  voqbrush::gr_group group{};
  voqbrush::cmd_n(group);
  EXPECT_EQ(voqbrush::value(0), 5);
  EXPECT_EQ(voqbrush::get_char(), 'Z');
}

TEST_F(SpeakerCommand, RunsAtTheStandardClockUnderASong) {
  std::vector<Rec> recs(2000, ticks(1));
  load(stream(1193, recs));
  run_N("2:");
  pc::delay(10);
  const int32_t before = num_ct;
  run_group("n>0,440,550,1:");
  EXPECT_NEAR((num_ct - before) / 3.0, 0.55 * 1193180.0 / 65536.0, 2.0);
  EXPECT_EQ(pc::machine_timer_divisor(), 1193u);
}

}  // namespace
