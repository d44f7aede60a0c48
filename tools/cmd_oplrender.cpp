// voqtool oplrender: a raw register stream rendered through our YM3812 to a 16-bit WAV file.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/opl/opl3812.h"
#include "tools/subcommand.h"

namespace voqtool {

namespace {

void put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// Writes mono 16-bit PCM as a RIFF WAVE file.
bool write_wav(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate) {
  std::string h = "RIFF";
  uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
  put32(h, 36 + data_bytes);
  h += "WAVEfmt ";
  put32(h, 16);
  put16(h, 1);         // PCM
  put16(h, 1);         // mono
  put32(h, rate);
  put32(h, rate * 2);  // bytes per second
  put16(h, 2);         // bytes per frame
  put16(h, 16);        // bits per sample
  h += "data";
  put32(h, data_bytes);
  for (int16_t v : samples) put16(h, static_cast<uint16_t>(v));
  std::ofstream f(path, std::ios::binary);
  f.write(h.data(), static_cast<std::streamsize>(h.size()));
  return static_cast<bool>(f);
}

int run(const Args& args) {
  std::string input, output;
  double write_us = 30.2;
  for (size_t i = 0; i < args.size(); i++) {
    if (args[i] == "-o" && i + 1 < args.size()) {
      output = args[++i];
    } else if (args[i] == "--write-us" && i + 1 < args.size()) {
      char* end = nullptr;
      write_us = std::strtod(args[++i].c_str(), &end);
      if (*end || write_us < 0) {
        std::fprintf(stderr, "voqtool oplrender: bad --write-us value '%s'\n", args[i].c_str());
        return 2;
      }
    } else if (input.empty() && args[i][0] != '-') {
      input = args[i];
    } else {
      std::fprintf(stderr, "usage: voqtool oplrender STREAM.bin [-o FILE.wav] [--write-us U]\n");
      return 2;
    }
  }
  if (input.empty()) {
    std::fprintf(stderr, "usage: voqtool oplrender STREAM.bin [-o FILE.wav] [--write-us U]\n");
    return 2;
  }
  if (output.empty()) {
    std::string base = input.substr(input.find_last_of('/') + 1);
    size_t dot = base.rfind('.');
    output = (dot == std::string::npos ? base : base.substr(0, dot)) + ".wav";
  }
  std::ifstream f(input, std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "voqtool oplrender: cannot open %s\n", input.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples;
  if (!pc::opl_render_stream(bytes.data(), bytes.size(), write_us, &samples)) {
    std::fprintf(stderr, "voqtool oplrender: %s is not a register stream\n", input.c_str());
    return 1;
  }
  if (!write_wav(output, samples, pc::kOplSampleRate)) {
    std::fprintf(stderr, "voqtool oplrender: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}

const Registration registration({"oplrender", "STREAM.bin [-o FILE.wav] [--write-us U]: render a register stream through the FM chip", run});

}  // namespace

}  // namespace voqtool
