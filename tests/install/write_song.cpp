// Writes a short song and a bank of three timbres into a folder, for the installed converters.
#include <cstdio>
#include <string>

#include "fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: install_song DIR\n");
    return 2;
  }
  using namespace fixtures;
  const std::string dir = argv[1];
  Song song;
  // A program change and two notes, a quarter of a second, then the end.
  song.events = {0, 0xC0, 1, 0, 0x90, 60, 100, 0, 0x91, 64, 90, 12, 0x80, 60, 0, 0, 0x81, 64, 0, 2, 0xFC};
  write_file(dir + "/SONG.MUS", song_bytes(song));
  write_file(dir + "/BANK.SND", bank_bytes({"A", "B", "C"}, {timbre(0), timbre(1), timbre(2)}));
  return 0;
}
