// The conversion as a whole: the output file's header and name, the prompt, the full buffer,
// the failures and their messages.
#include <gtest/gtest.h>

#include "converter/fmconv.h"
#include "fixtures.h"
#include "fm/adlib.h"
#include "fm/timer.h"
#include "platform/machine/machine.h"
#include "platform/machine/ports.h"

namespace {

using namespace fixtures;

// A song of `moments` note-off moments one tick apart (3 records each), after `touches`
// after-touch moments (2 records each).
Song song_of_moments(int moments, int touches = 0) {
  // The events are MIDI-style: a delay byte in ticks before each status byte, with running status.
  // For two moments and no touches they are 0, 0x80 0 0, then 1, 0 0, then 1, 0xFC; the second
  // note-off carries no status byte of its own.
  Song song;
  song.tickBeat = 240;
  song.basicTempo = 240;
  song.events = {0};
  // Each touch ends with the delay of 1 that leads to the next event, so the note-off after the
  // last touch needs no delay here. The value moves up by one each time (50, 51), so no touch
  // repeats the one before.
  for (int i = 0; i < touches; i++) song.events.insert(song.events.end(), {0xA0, static_cast<uint8_t>(50 + i), 1});
  song.events.insert(song.events.end(), {0x80, 0, 0});
  // Counting starts at 1 because the 0x80 event above is already the first moment.
  for (int i = 1; i < moments; i++) song.events.insert(song.events.end(), {1, 0, 0});
  song.events.insert(song.events.end(), {1, 0xFC});
  return song;
}

// The header gives the byte count as thousands and remainder, parted by a comma and without
// padding: 12,345 bytes read "12,345" but 1,041 bytes read "1,41". With 1,258 moments the count is
// 1,023 + 1,258 x 9 = 12,345.
TEST(OutputFile, HeaderCountsTheBytesThatFollowIt) {
  struct Case {
    Song song;
    int mode;
    const char* header;
    // Measured on the file itself, so a header that agrees only with the converter's own counter
    // would still fail.
    size_t bytes_after;
  };
  // Set-up, release and end come to 341 records (1,023 bytes); each moment adds 3.
  const Case cases[] = {
      {song_of_moments(1258), 1, "I#N>1,12,345,", 12345},
      {song_of_moments(1258), 0, "I#N>0,12,345,", 12345},
      {Song{48, 4, 0, 1, 120, {0, 0xFC}, -1}, 0, "I#N>0,1,23,", 1023},
      {song_of_moments(2), 1, "I#N>1,1,41,", 1041},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    ConvertSetup setup;
    setup.mode = c.mode;
    Conversion run = convert(c.song, setup);
    // Both checks are fatal because the record look-ups below index into voq.records, which a
    // failed run may leave short.
    ASSERT_EQ(run.status, 0);
    ASSERT_TRUE(run.voq.ok);
    EXPECT_EQ(run.voq.header, c.header);
    EXPECT_EQ(run.file.size() - run.voq.header.size(), c.bytes_after);
    // The recording's order: card test, warm reset, the song's mode set-up, then the song.
    EXPECT_EQ(run.voq.records[0], (Record{4, 0x60}));
    EXPECT_EQ(run.voq.records[kInitRecords - 1], (Record{1, 0x20}));
    EXPECT_EQ(run.voq.records[kInitRecords + kMelodicModeRecords - 1], (Record{0xBD, 0}));
    EXPECT_EQ(run.out.find("Warning"), std::string::npos);
  }
}

// 30,000 records are 90,000 bytes. The buffer keeps 65,532 of them, and the difference of 24,468
// is the number the warning must give.
TEST(OutputFile, AFullBufferKeepsTheFirst65532BytesAndWarns) {
  // 341 + 2 x 2 + 9,885 x 3 = 30,000 records offered.
  Conversion run = convert(song_of_moments(9885, 2));
  // Running out of buffer is a warning and not a failure: the status stays 0 and a readable file
  // is still written.
  ASSERT_EQ(run.status, 0);
  ASSERT_TRUE(run.voq.ok);
  EXPECT_EQ(run.voq.header, "I#N>1,65,532,");
  EXPECT_EQ(run.file.size() - run.voq.header.size(), 65532u);
  // The stream opens with its 2-byte clock divisor, which leaves 65,530 bytes: 21,843 whole
  // records and one byte over. That byte is the register of the next record, checked below as
  // cut_reg.
  EXPECT_EQ(run.voq.records.size(), 21843u);
  EXPECT_NE(run.out.find("\n\n\rWarning output file to large 24468 bytes dropped.\n\r"), std::string::npos) << run.out;
  // The stream breaks off in the middle of the song: the cut record is a note-off write.
  EXPECT_EQ(run.voq.cut_reg, 0xA0);
}

TEST(OutputFile, NameRule) {
  struct Case {
    const char* song;
    const char* voq;
  };
  // The name is cut at the first dot of its last path component, so A.B.MUS loses both parts while
  // the dots in dir.x, .. and a.b stay. The new extension is upper case even after a lower-case
  // name.
  const Case cases[] = {
      {"SONG.MUS", "SONG.VOQ"}, {"SONG", "SONG.VOQ"},       {"A.B.MUS", "A.VOQ"},
      {"song.mus", "song.VOQ"}, {"X.", "X.VOQ"},            {"dir.x/SONG", "dir.x/SONG.VOQ"},
      {"../m/S.MUS", "../m/S.VOQ"}, {"/tmp/a.b/c.d.e", "/tmp/a.b/c.VOQ"},
  };
  for (const Case& c : cases) EXPECT_EQ(fmconv::VoqFileName(c.song), c.voq) << c.song;
}

TEST(Prompt, OnlyTheKeyZeroGivesLoadOnly) {
  struct Case {
    char key;
    int mode;
  };
  // Keys that are neither 0 nor 1, Enter among them, count as load and play, so there is no second
  // prompt for a wrong key.
  const Case cases[] = {{'0', 0}, {'1', 1}, {'2', 1}, {'\r', 1}, {'q', 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ConvertSetup setup;
    // A mode of -1 leaves the choice open, which brings up the prompt; the other tests give 0 or
    // 1.
    setup.mode = -1;
    setup.answer = c.key;
    Conversion run = convert(Song{48, 4, 0, 1, 120, {0, 0xFC}, -1}, setup);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.voq.mode, c.mode);
    EXPECT_NE(run.out.find("\n\n\r\aDo you want  0>Load only  or  1>Load & Play ?\n\r"), std::string::npos);
  }
}

TEST(OutputFile, AnExistingFileIsReplaced) {
  Scratch s;
  write_file(s.path("S.MUS"), song_bytes(Song{48, 4, 0, 1, 120, {0, 0xFC}, -1}));
  write_file(s.path("B.SND"), bank_bytes({"A"}, {timbre(0)}));
  // The old file is longer than the new one, so an overwrite that did not shorten it would leave
  // 5,000 bytes and fail the size check below.
  write_file(s.path("S.VOQ"), Bytes(5000, 'x'));
  pc::machine_reset();
  fmconv::ConvertOptions options = {nullptr, 1, 0, 1, nullptr};
  testing::internal::CaptureStdout();
  int status = fmconv::Convert(s.path("S.MUS").c_str(), s.path("B.SND").c_str(), &options);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("\n\rOutput file: " + s.path("S.VOQ") + "\n\r"), std::string::npos);
  // 11 is the length of the header "I#N>1,1,23,", and 1,023 is the output of a song without
  // moments.
  EXPECT_EQ(read_file(s.path("S.VOQ")).size(), 11u + 1023u);
}

TEST(Failures, EachEndsWithItsMessageStatusOneAndTheClockGivenBack) {
  struct Case {
    const char* what;
    bool card;
    const char* song;      // file names in the scratch directory; "" = missing
    const char* bank;
    bool short_bank;
    const char* out;       // nullptr: the name rule
    std::string message;   // with %s for the named file
    bool on_stderr;
  };
  const Case cases[] = {
      {"no card", false, "S.MUS", "B.SND", false, nullptr, "\nAdlib board not found!", false},
      {"no bank", true, "S.MUS", "NONE.SND", false, nullptr, "\nUnable to open timbre bank file '%s'.", true},
      {"short bank", true, "S.MUS", "B.SND", true, nullptr, "\nError while reading timbre bank.", true},
      {"no song", true, "NONE.MUS", "B.SND", false, nullptr, "\n Unable to open music file '%s'.", true},
      {"no output", true, "S.MUS", "B.SND", false, "no-dir/S.VOQ", "\n\r Unable to open VOQ music file '%s'.", false},
  };
  // Each case spoils one thing and leaves the rest usable, so the message can only come from that
  // one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    write_file(s.path("S.MUS"), song_bytes(Song{48, 4, 0, 1, 120, {0, 0x90, 60, 100, 1, 0xFC}, -1}));
    Bytes bank = bank_bytes({"A", "B"}, {timbre(0), timbre(1)});
    // The bank's header still promises two full definitions, so the file opens but its last
    // definition is 10 bytes short.
    if (c.short_bank) bank.resize(bank.size() - 10);
    write_file(s.path("B.SND"), bank);
    pc::MachineConfig config;
    config.fm_card = c.card;
    pc::machine_reset(config);
    // Read after the reset and before the conversion, so it is the handler that every failure path
    // has to put back.
    pc::isr_t bios_clock = pc::getvect(8);
    // This string has to outlive the call, since the options hold only a pointer into it. Without
    // an output name the pointer is null, and not an empty string, so that the name rule applies.
    std::string out_path = c.out ? s.path(c.out) : "";
    fmconv::ConvertOptions options = {c.out ? out_path.c_str() : nullptr, 1, 0, 1, nullptr};
    std::string song = s.path(c.song), bank_name = s.path(c.bank);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = fmconv::Convert(song.c_str(), bank_name.c_str(), &options);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    // Only three of the messages name a file. For the other two the choice made here does not
    // matter, because they contain no %s.
    std::string named = std::string(c.what) == "no bank" ? bank_name : std::string(c.what) == "no song" ? song : out_path;
    std::string message = c.message;
    size_t at = message.find("%s");
    if (at != std::string::npos) message.replace(at, 2, named);
    EXPECT_NE((c.on_stderr ? err : out).find(message), std::string::npos) << out << "|" << err;
    EXPECT_EQ(pc::getvect(8), bios_clock);
    // 65,536 is the full count of the PC timer and gives the standard 18.2 Hz; a smaller divisor
    // would mean the song's rate was still set.
    EXPECT_EQ(pc::machine_timer_divisor(), 65536u);
    // Nothing was converted: no output file (it is made only after the song has been found).
    EXPECT_FALSE(file_exists(s.path("S.VOQ")));
  }
}

TEST(Failures, ASongNamedAsItsOutputIsNotOverwritten) {
  // SONG.VOQ gives the output name SONG.VOQ; so does -o naming the song itself.
  struct Case {
    const char* song;
    bool out_is_song;
  };
  const Case cases[] = {{"SONG.VOQ", false}, {"S.MUS", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.song);
    Scratch s;
    const std::string song = s.path(c.song);
    const Bytes bytes = song_bytes(Song{48, 4, 0, 1, 120, {0, 0x90, 60, 100, 1, 0xFC}, -1});
    write_file(song, bytes);
    write_file(s.path("B.SND"), bank_bytes({"A"}, {timbre(0)}));
    pc::machine_reset();
    const pc::isr_t bios_clock = pc::getvect(8);
    fmconv::ConvertOptions options = {c.out_is_song ? song.c_str() : nullptr, 1, 0, 1, nullptr};
    testing::internal::CaptureStdout();
    const int status = fmconv::Convert(song.c_str(), s.path("B.SND").c_str(), &options);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("\n\r Unable to open VOQ music file '" + song + "'."), std::string::npos) << out;
    // The message alone would not prove this: the song could have been emptied by opening it for
    // output before the clash was noticed.
    EXPECT_EQ(read_file(song), bytes);
    EXPECT_EQ(pc::getvect(8), bios_clock);
  }
}

TEST(Failures, FewerThanTwoArgumentsPrintTheUsage) {
  const char* expected =
      "\n\rUSE: fmconv <musfile.mus> <bankfile.snd>"
      "\n\rConvert Adlib (tm) rols that have been converted"
      "\n\rwith CONVERT.EXE in the SNDKIT12.ZIP to  VOQ format."
      "\n\rThe Velmar Online Quill terminal will then play the resulting"
      "\n\r*.VOQ file online if uploaded into a message or sent as a log on file!"
      "\n\rCONVERT.EXE requires your STANDARD.BNK file to be broke down into"
      "\n\r*.INS files with the BANK MANAGER program in the SNDKIT12.ZIP";
  for (int argc : {1, 2}) {
    pc::machine_reset();
    char prog[] = "fmconv", song[] = "S.MUS";
    // Both words are present even when argc is 1, so the program has to go by argc and not by the
    // closing null pointer.
    char* argv[] = {prog, song, nullptr};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = fmconv::fmconv_main(argc, argv);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, expected);
    EXPECT_EQ(out, "");
  }
  // Asked for, the usage goes to the standard output and is no failure; more than two names is
  // a wrong command line, and "--" lets a name start with '-'.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  // "--" itself is not counted as a name, but "--help" after it is, which makes three names in the
  // last case. In the case before it only one name remains, so the plain usage appears.
  const Case cases[] = {
      {{"--help"}, 0, std::string(expected) + "\n", ""},
      {{"-h"}, 0, std::string(expected) + "\n", ""},
      {{"S.MUS", "B.SND", "extra"}, 1, "", "\n\rfmconv: 3 names given; it takes the song and the bank only" + std::string(expected)},
      {{"--", "-S.MUS"}, 1, "", expected},
      {{"--", "--help", "B.SND", "x"}, 1, "", "\n\rfmconv: 3 names given; it takes the song and the bank only" + std::string(expected)},
  };
  for (const Case& c : cases) {
    pc::machine_reset();
    std::vector<std::string> words = {"fmconv"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of words, which must not grow or change until the call
    // has returned.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The count comes from words because argv holds one entry more, the closing null pointer.
    int status = fmconv::fmconv_main(static_cast<int>(words.size()), argv.data());
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status) << c.args[0];
    EXPECT_EQ(out, c.out) << c.args[0];
    EXPECT_EQ(err, c.err) << c.args[0];
  }
}

}  // namespace

namespace {

TEST(Capture, StoresRecordsLowByteFirstUpToItsLimit) {
  // The 0xEE fill marks bytes that were never written, so a record that runs too far shows up in
  // the checks below.
  std::vector<uint8_t> buffer(fmconv::kVoqBufferSize, 0xEE);
  fmconv::VOQ_buffer = buffer.data();
  fmconv::t_ct = 0;
  fmconv::warn_ct = 0;
  fmconv::capture(0xB3, 0x0125);
  fmconv::capture(0x1A0, 0xFF80);  // only the register's low byte is kept
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 7), (std::vector<uint8_t>{0xB3, 0x25, 0x01, 0xA0, 0x80, 0xFF, 0xEE}));
  EXPECT_EQ(fmconv::t_ct, 6u);
  // warn_ct counts the bytes of every record offered, stored or not, so it runs level with t_ct
  // until the buffer is full.
  EXPECT_EQ(fmconv::warn_ct, 6u);
  // At 65,529 bytes one more record fits; after it records are only counted.
  fmconv::t_ct = 65529;
  // Setting t_ct by hand jumps to the limit without 21,843 calls; warn_ct is not moved along, so
  // its later values count only the calls made here.
  fmconv::capture(255, 7);
  EXPECT_EQ(fmconv::t_ct, 65532u);
  EXPECT_EQ(buffer[65529], 255);
  EXPECT_EQ(buffer[65530], 7);
  for (int i = 0; i < 3; i++) fmconv::capture(0x40, 1);
  EXPECT_EQ(fmconv::t_ct, 65532u);
  // 6 bytes from the first two records, 3 from the one that just fitted and 9 from the three that
  // were dropped.
  EXPECT_EQ(fmconv::warn_ct, 6u + 3u + 9u);
  EXPECT_EQ(buffer[65532], 0xEE);
  // The buffer is a local vector, so the global pointer would dangle once the test returns.
  fmconv::VOQ_buffer = nullptr;
}

}  // namespace
