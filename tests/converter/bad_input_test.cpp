// fmconv and voqtool convert given what a user may give them: missing, empty, cut short,
// random and absurd songs and banks, an output that is an input by another name, a linked
// output, a device that takes nothing, a disk that fills up. Each case: the message, the exit
// status, and every file that was there before is as it was (no temporary file left either).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "tests/platform/files/run_program.h"
#include "fixtures.h"

namespace {

using namespace fixtures;
namespace fs = std::filesystem;

// A short song: program changes, notes on two voices, about a quarter of a second.
Song short_song() {
  Song song;
  song.events = {0, 0xC0, 1, 0, 0xC1, 2, 0, 0x90, 60, 100, 0, 0x91, 64, 90, 4, 0xE0, 0x00, 0x48,
                 3, 0xA1, 70, 4, 0x80, 60, 0, 0, 0x90, 62, 110, 6, 0x90, 62, 0, 2, 0xFC};
  return song;
}

// A song of `moments` moments one tick apart at 960 ticks a second (3 bytes of output each).
Song long_song(int moments) {
  Song song;
  song.tickBeat = 240;
  song.basicTempo = 240;
  song.events = {0, 0x90, 60, 100};
  for (int i = 1; i < moments; i++) song.events.insert(song.events.end(), {1, 0x80, 60, 0});
  song.events.insert(song.events.end(), {1, 0xFC});
  return song;
}

Bytes random_bytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& c : b) c = static_cast<uint8_t>(rng());
  return b;
}

// Every name under dir (links not followed) with what it is: a link's target, a directory, or
// a file's bytes.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> s;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    std::string name = e.path().lexically_relative(dir).string();
    if (e.is_symlink()) s[name] = "link " + fs::read_symlink(e.path()).string();
    else if (e.is_directory()) s[name] = "dir";
    else s[name] = std::string(1, 'f') + testrun::slurp(e.path().string());
  }
  return s;
}

struct Case {
  const char* what;
  std::function<void(Scratch&)> prepare;  // makes the files beyond SONG.MUS and BANK.SND
  std::vector<std::string> args;          // song, bank and options, in the scratch directory
  int status;
  std::string message;                    // expected in the output or the error output
  std::vector<std::string> made;          // files the run may make or change
  std::string read_only = "";             // a file made read-only; the run is an unprivileged user's
};

const std::string kSong = "SONG.MUS", kBank = "BANK.SND";

void put(Scratch& s, const std::string& name, const Bytes& b) { write_file(s.path(name), b); }

std::vector<Case> cases() {
  Bytes song = song_bytes(short_song());
  Song absurd = short_song();
  absurd.tickBeat = 0;
  absurd.beatMeasure = 0;
  absurd.basicTempo = 65535;
  absurd.dataSize = 0xFFFFFFFF;
  absurd.events.pop_back();  // and no end mark
  Bytes bank_65535 = {1, 0, 0xFF, 0xFF, 6, 0};
  Bytes bank_overlap = bank_bytes({"A", "B", "C"}, {timbre(0), timbre(1), timbre(2)});
  bank_overlap[4] = 0;
  Bytes cut_bank = bank_bytes({"A", "B"}, {timbre(0), timbre(1)});
  cut_bank.pop_back();
  return {
      {"missing song", nullptr, {"NONE.MUS", kBank}, 1, "\n Unable to open music file 'NONE.MUS'.", {}},
      {"song is a directory", [](Scratch& s) { fs::create_directory(s.path("D.MUS")); }, {"D.MUS", kBank}, 1,
       "\n Unable to open music file 'D.MUS'.", {}},
      {"empty song", [](Scratch& s) { put(s, "E.MUS", {}); }, {"E.MUS", kBank}, 1,
       "\n Unable to open music file 'E.MUS'.", {}},
      {"song shorter than its header", [song](Scratch& s) { put(s, "T.MUS", Bytes(song.begin(), song.begin() + 69)); },
       {"T.MUS", kBank}, 1, "\n Unable to open music file 'T.MUS'.", {}},
      {"song of random bytes", [](Scratch& s) { put(s, "R.MUS", random_bytes(30000, 7)); }, {"R.MUS", kBank}, -1, "",
       {"R.VOQ"}},
      {"absurd song header", [absurd](Scratch& s) { put(s, "A.MUS", song_bytes(absurd)); }, {"A.MUS", kBank}, 0,
       "\n\rWarning: song data ends without an end mark.", {"A.VOQ"}},
      {"missing bank", nullptr, {kSong, "NONE.SND"}, 1, "\nUnable to open timbre bank file 'NONE.SND'.", {}},
      {"bank is a directory", [](Scratch& s) { fs::create_directory(s.path("D.SND")); }, {kSong, "D.SND"}, 1,
       "\nError while reading timbre bank.", {}},
      {"empty bank", [](Scratch& s) { put(s, "E.SND", {}); }, {kSong, "E.SND"}, 1, "\nError while reading timbre bank.", {}},
      {"bank cut short", [cut_bank](Scratch& s) { put(s, "T.SND", cut_bank); },
       {kSong, "T.SND"}, 1, "\nError while reading timbre bank.", {}},
      {"bank of random bytes", [](Scratch& s) { put(s, "R.SND", random_bytes(3000, 9)); }, {kSong, "R.SND"}, 1,
       "\nError while reading timbre bank.", {}},
      {"bank of 65,535 timbres", [bank_65535](Scratch& s) { put(s, "N.SND", bank_65535); }, {kSong, "N.SND"}, 1,
       "\nError while reading timbre bank.", {}},
      {"bank definitions inside its header", [bank_overlap](Scratch& s) { put(s, "H.SND", bank_overlap); },
       {kSong, "H.SND"}, 1, "\nError while reading timbre bank.", {}},
      {"output is the song by another spelling", [](Scratch& s) { fs::create_directory(s.path("sub")); },
       {kSong, kBank, "-o", "./sub/../SONG.MUS"}, 1, "\n\r Unable to open VOQ music file './sub/../SONG.MUS'.", {}},
      {"output is the bank through a hard link", [](Scratch& s) { fs::create_hard_link(s.path(kBank), s.path("HARD.VOQ")); },
       {kSong, kBank, "-o", "HARD.VOQ"}, 1, "\n\r Unable to open VOQ music file 'HARD.VOQ'.", {}},
      {"the song's own output name is the bank", [song](Scratch& s) { put(s, "B.MUS", song); put(s, "B.VOQ", bank_bytes({"A", "B", "C"}, {timbre(0), timbre(1), timbre(2)})); },
       {"B.MUS", "B.VOQ"}, 1, "\n\r Unable to open VOQ music file 'B.VOQ'.", {}},
      {"output is a directory", [](Scratch& s) { fs::create_directory(s.path("OUT")); }, {kSong, kBank, "-o", "OUT"}, 1,
       "\n\r Unable to open VOQ music file 'OUT'.", {}},
      {"output the user may not write", [](Scratch& s) { put(s, "SONG.VOQ", {'o', 'l', 'd'}); }, {kSong, kBank}, 1,
       "\n\r Unable to open VOQ music file 'SONG.VOQ'.", {}, "SONG.VOQ"},
      {"output in a missing directory", nullptr, {kSong, kBank, "-o", "none/OUT.VOQ"}, 1,
       "\n\r Unable to open VOQ music file 'none/OUT.VOQ'.", {}},
      {"output through a symbolic link", [](Scratch& s) { fs::create_directory(s.path("real")); put(s, "real/OUT.VOQ", {'o', 'l', 'd'}); fs::create_symlink("real/OUT.VOQ", s.path("SONG.VOQ")); },
       {kSong, kBank}, 0, "\n\rOutput file: SONG.VOQ\n\r", {"real/OUT.VOQ"}},
      {"output linked to a device that takes nothing", [](Scratch& s) { fs::create_symlink("/dev/full", s.path("SONG.VOQ")); },
       {kSong, kBank}, 1, "\n\r Unable to write VOQ music file 'SONG.VOQ'.", {}},
      {"a disk that fills up", [](Scratch& s) { put(s, "L.MUS", song_bytes(long_song(600))); put(s, "L.VOQ", {'o', 'l', 'd'}); },
       {"L.MUS", kBank}, 1, "\n\r Unable to write VOQ music file 'L.VOQ'.", {}},
      {"a song whose name starts with '-'", [song](Scratch& s) { put(s, "-S.MUS", song); }, {"--", "-S.MUS", kBank}, 0,
       "\n\rOutput file: -S.VOQ\n\r", {"-S.VOQ"}},
      {"output longer than the editor loads", [](Scratch& s) { put(s, "X.MUS", song_bytes(long_song(3700))); },
       {"X.MUS", kBank}, 0, "\n\rNote: X.VOQ is 34339 bytes; the editor loads only its first 32929.\n\r", {"X.VOQ"}},
  };
}

// Runs one case with one program and checks what the case says.
void check(const Case& c, bool fmconv) {
  SCOPED_TRACE(std::string(fmconv ? "fmconv: " : "voqtool convert: ") + c.what);
  Scratch s;
  write_file(s.path(kSong), song_bytes(short_song()));
  write_file(s.path(kBank), bank_bytes({"A", "B", "C"}, {timbre(0), timbre(1), timbre(2)}));
  if (c.prepare) c.prepare(s);
  auto before = snapshot(s.dir);
  std::vector<std::string> argv;
  if (fmconv) {
    argv = {FMCONV_PATH};
  } else {
    argv = {VOQTOOL_PATH, "convert"};
  }
  for (const std::string& a : c.args) {
    if (fmconv && a == "-o") break;  // fmconv has no options: those cases are voqtool's
    argv.push_back(a);
  }
  testrun::Options opt;
  opt.dir = s.dir;
  opt.input = "1";
  opt.env = {"SDL_AUDIODRIVER=dummy"};
  if (std::string(c.what) == "a disk that fills up") opt.file_size_limit = 4096;
  if (!c.read_only.empty()) {
    if (testrun::unprivileged_user() == static_cast<uid_t>(-1)) {
      std::printf("note: skipped '%s': no unprivileged user to run it as\n", c.what);
      return;
    }
    testrun::give_to_unprivileged(s.dir);
    chmod(s.path(c.read_only).c_str(), 0444);
    opt.unprivileged = true;
    before = snapshot(s.dir);
  }
  testrun::Result r = testrun::run(argv, opt);
  if (c.status >= 0) {
    EXPECT_EQ(r.status, c.status) << r.out << "|" << r.err;
  } else {
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status;
  }
  EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << testing::PrintToString(r.out) << "|" << r.err;
  auto after = snapshot(s.dir);
  for (const auto& [name, what] : before) {
    bool may_change = std::find(c.made.begin(), c.made.end(), name) != c.made.end();
    if (may_change) continue;
    EXPECT_EQ(after[name], what) << name;
  }
  for (const auto& [name, what] : after) {
    bool allowed = before.count(name) || std::find(c.made.begin(), c.made.end(), name) != c.made.end();
    EXPECT_TRUE(allowed) << "left behind: " << name;
  }
  for (const std::string& name : c.made) {
    if (!after.count(name) || c.status != 0) continue;
    Voq voq = parse_voq(read_file(s.path(name)));
    EXPECT_TRUE(voq.ok) << name;
  }
  // Where the system refused something, the program says why on a line of its own.
  const std::map<std::string, std::string> reasons = {
      {"missing song", "NONE.MUS: No such file or directory"},
      {"song is a directory", "D.MUS: Is a directory"},
      {"output is a directory", "OUT: Is a directory"},
      {"output the user may not write", "SONG.VOQ: Permission denied"},
      {"output in a missing directory", "none/OUT.VOQ: No such file or directory"},
      {"output linked to a device that takes nothing", "SONG.VOQ: No space left on device"},
      {"a disk that fills up", "L.VOQ: File too large"},
  };
  if (reasons.count(c.what)) {
    const std::string prefix = fmconv ? "fmconv" : "voqtool convert";
    EXPECT_NE(r.err.find("\n" + prefix + ": " + reasons.at(c.what) + "\n"), std::string::npos) << r.err;
  }
}

TEST(BadInput, VoqtoolConvert) {
  for (const Case& c : cases()) check(c, false);
}

// fmconv plays in real time: the cases whose songs are short or never play.
TEST(BadInput, Fmconv) {
  for (const Case& c : cases()) {
    std::string what = c.what;
    if (what == "song of random bytes" || what == "absurd song header" || what == "output longer than the editor loads")
      continue;
    if (std::find(c.args.begin(), c.args.end(), "-o") != c.args.end()) continue;
    check(c, true);
  }
}

}  // namespace
