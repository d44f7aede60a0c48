// fmconv (real time, the answer on standard input) against voqtool convert (virtual time).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fixtures.h"

namespace {

using namespace fixtures;

// About a quarter of a second at 96 ticks a second: a program change, notes on two voices,
// a bend, an after-touch, a tempo change.
Song short_song() {
  Song song;
  song.events = {0, 0xC0, 1, 0, 0xC1, 2, 0, 0x90, 60, 100, 0, 0x91, 64, 90,
                 4, 0xE0, 0x00, 0x48, 3, 0xA1, 70, 4, 0x80, 60, 0, 0, 0x90, 62, 110,
                 3, 0xF0, 0x7F, 0x00, 0x01, 0x20, 0xF7, 0, 0x81, 64, 0, 6, 0x90, 62, 0, 2, 0xFC};
  return song;
}

int run_shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(EndToEnd, FmconvAndVoqtoolConvertRecordTheSameSong) {
  struct Case {
    const char* stdin_text;  // the answer at the prompt; empty: end of input
    int mode;
  };
  const Case cases[] = {{"0", 0}, {"", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Scratch s;
    write_file(s.path("SONG.MUS"), song_bytes(short_song()));
    write_file(s.path("BANK.SND"), bank_bytes({"A", "B", "C"}, {timbre(0), timbre(1), timbre(2)}));
    std::string cd = "cd '" + s.dir + "' && ";
    // fmconv plays the song on the audio device: SDL's dummy device, so that tests stay quiet.
    int fm_status = run_shell(cd + "printf '" + c.stdin_text + "' | SDL_AUDIODRIVER=dummy " FMCONV_PATH
                              " SONG.MUS BANK.SND > fm.out 2> fm.err");
    EXPECT_EQ(fm_status, 0);
    std::string mode = std::to_string(c.mode);
    int tool_status = run_shell(cd + VOQTOOL_PATH " convert SONG.MUS BANK.SND -o TOOL.VOQ --mode " + mode + " > tool.out");
    EXPECT_EQ(tool_status, 0);

    Bytes fm_out = read_file(s.path("fm.out"));
    std::string fm_text(fm_out.begin(), fm_out.end());
    EXPECT_NE(fm_text.find("\n\rOutput file: SONG.VOQ\n\r"), std::string::npos) << fm_text;
    EXPECT_NE(fm_text.find("Do you want  0>Load only  or  1>Load & Play ?"), std::string::npos);
    EXPECT_TRUE(read_file(s.path("fm.err")).empty());

    Voq fm = parse_voq(read_file(s.path("SONG.VOQ")));
    Voq tool = parse_voq(read_file(s.path("TOOL.VOQ")));
    ASSERT_TRUE(fm.ok);
    ASSERT_TRUE(tool.ok);
    EXPECT_EQ(fm.mode, c.mode);
    EXPECT_EQ(tool.mode, c.mode);
    EXPECT_EQ(fm.divisor, tool.divisor);
    // voqtool's recording ends with the song's end record and the cut first (255, 1).
    ASSERT_FALSE(tool.records.empty());
    EXPECT_EQ(tool.records.back(), (Record{255, 0}));
    EXPECT_EQ(tool.cut_reg, 255);
    // fmconv's is the same up to that record; after it only (255, 1) records came.
    ASSERT_GE(fm.records.size(), tool.records.size());
    EXPECT_EQ(std::vector<Record>(fm.records.begin(), fm.records.begin() + static_cast<long>(tool.records.size())),
              tool.records);
    for (size_t i = tool.records.size(); i < fm.records.size(); i++) EXPECT_EQ(fm.records[i], (Record{255, 1}));
    EXPECT_EQ(fm.cut_reg, 255);

    // Without -o, voqtool takes the song's own output name.
    int named_status = run_shell(cd + "rm SONG.VOQ && " VOQTOOL_PATH " convert SONG.MUS BANK.SND --mode " + mode + " > tool.out");
    EXPECT_EQ(named_status, 0);
    EXPECT_EQ(read_file(s.path("SONG.VOQ")), read_file(s.path("TOOL.VOQ")));
  }
}

}  // namespace
