// voqtool oplrender: a raw register stream rendered through our YM3812 to a 16-bit WAV file.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/files/file_writer.h"
#include "platform/opl/opl3812.h"
#include "tools/subcommand.h"

namespace voqtool {

namespace {

// Bus time of one register write taken at most, in microseconds (a slow ISA card takes about
// 35): more makes no sense and would spread a stream's writes over hours.
constexpr double kMaxWriteUs = 10000;
// The default limit of the rendered length, in seconds.
constexpr long kDefaultMaxSeconds = 3600;
// The longest render taken: what a WAV file's 32-bit sizes can hold, in whole thousands.
constexpr long kMaxSeconds = 43000;
// The PIT's input clock: a wait record's ticks are divisor / kPitHz seconds each.
constexpr double kPitHz = 1193180.0;

// A WAV file's sizes are 32-bit: the data may have at most this many bytes (the RIFF size
// counts 36 bytes of header besides them), about 43,193 s of 16-bit mono at the chip's rate.
constexpr uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - 36;

void put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// The 44-byte header of mono 16-bit PCM with data_bytes of samples.
std::string wav_header(uint32_t data_bytes, uint32_t rate) {
  std::string h = "RIFF";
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
  return h;
}

// Renders the stream straight into a WAV file through the file writer, a block at a time (the
// header's sizes are written last, once they are known); 0 or the errno that stopped it.
// False in *is_stream when the bytes are no register stream (nothing is then written).
int render_wav(const std::string& path, const std::vector<uint8_t>& bytes, double write_us, double delay_us,
               bool* is_stream) {
  *is_stream = bytes.size() >= 2;
  if (!*is_stream) return 0;
  int error = 0;
  pc::FileWrite* w = pc::file_write_begin(path, &error);
  if (!w) return error;
  FILE* f = pc::file_write_stream(w);
  if (!f) {
    error = errno ? errno : EIO;
    pc::file_write_abandon(w);
    return error;
  }
  // A file gets its header's sizes when the render is done; a pipe or a device, where the
  // header cannot be written again, gets them from a first render that only counts.
  struct stat st;
  const bool seekable = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
  uint64_t expected_bytes = 0;
  if (!seekable)
    pc::opl_render_stream(
        bytes.data(), bytes.size(), write_us,
        [&](const int16_t*, size_t n) {
          expected_bytes = std::min<uint64_t>(expected_bytes + 2 * n, kMaxWavDataBytes & ~1ull);
          return expected_bytes < kMaxWavDataBytes - 1;
        },
        delay_us);
  std::fwrite(wav_header(static_cast<uint32_t>(expected_bytes), pc::kOplSampleRate).data(), 1, 44, f);
  uint64_t data_bytes = 0;
  std::vector<uint8_t> block;
  pc::opl_render_stream(bytes.data(), bytes.size(), write_us, [&](const int16_t* samples, size_t n) {
    // The limit of --max-seconds keeps the render within what a WAV file can hold; the file
    // stops there in any case.
    n = static_cast<size_t>(std::min<uint64_t>(n, (kMaxWavDataBytes - data_bytes) / 2));
    block.resize(2 * n);
    for (size_t k = 0; k < n; ++k) {
      block[2 * k] = static_cast<uint8_t>(samples[k] & 0xFF);
      block[2 * k + 1] = static_cast<uint8_t>((static_cast<uint16_t>(samples[k]) >> 8) & 0xFF);
    }
    data_bytes += block.size();
    return std::fwrite(block.data(), 1, block.size(), f) == block.size() && data_bytes < kMaxWavDataBytes - 1;
  }, delay_us);
  if (seekable && std::fseek(f, 0, SEEK_SET) == 0)
    std::fwrite(wav_header(static_cast<uint32_t>(data_bytes), pc::kOplSampleRate).data(), 1, 44, f);
  return pc::file_write_finish(w);
}

// A VOQ text (what fmconv and voqtool convert write, or any picture) rather than a bare
// stream: after blank lines it opens with "I#".
bool looks_like_voq_text(const std::vector<uint8_t>& bytes) {
  size_t i = 0;
  while (i < bytes.size() && (bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == ' ')) ++i;
  return i + 1 < bytes.size() && bytes[i] == 'I' && bytes[i + 1] == '#';
}

// Cuts the stream where its waits reach `seconds`: the wait that crosses the limit is
// shortened to end on it and nothing after it is kept. True when something was cut.
bool cut_at(std::vector<uint8_t>& bytes, double write_us, long seconds) {
  if (bytes.size() < 2) return false;
  uint32_t divisor = bytes[0] | (bytes[1] << 8);
  if (divisor == 0) divisor = 65536;
  const double tick_s = divisor / kPitHz;
  double time = 0;  // seconds up to the last wait, plus the writes since
  for (size_t pos = 2; pos + 3 <= bytes.size(); pos += 3) {
    if (bytes[pos] != 255) {
      time += write_us * 1e-6;
      if (time < seconds) continue;
      bytes.resize(pos);
      return true;
    }
    uint16_t value = static_cast<uint16_t>(bytes[pos + 1] | (bytes[pos + 2] << 8));
    if (time + value * tick_s <= seconds) {
      time += value * tick_s;
      continue;
    }
    uint16_t left = static_cast<uint16_t>(std::floor((seconds - time) / tick_s));
    bytes[pos + 1] = static_cast<uint8_t>(left & 0xFF);
    bytes[pos + 2] = static_cast<uint8_t>(left >> 8);
    bytes.resize(pos + 3);
    return true;
  }
  return false;
}

// A number of --write-us or --write-delay: finite, from 0 to kMaxWriteUs.
bool parse_write_us(const std::string& s, double* us) {
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(s.c_str(), &end);
  if (s.empty() || *end || errno || !std::isfinite(v) || v < 0 || v > kMaxWriteUs) return false;
  *us = v;
  return true;
}

bool parse_seconds(const std::string& s, long* seconds) {
  if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  long v = std::strtol(s.c_str(), nullptr, 10);
  if (v <= 0 || v > kMaxSeconds) return false;
  *seconds = v;
  return true;
}

int run(const Args& args) {
  std::string input, output;
  double write_us = 30.2;
  double delay_us = 0;
  long max_seconds = kDefaultMaxSeconds;
  bool options_end = false;  // after "--" every word is a file name
  for (size_t i = 0; i < args.size(); i++) {
    if (options_end || (!args[i].empty() && args[i][0] != '-')) {
      if (!input.empty()) return usage_error("oplrender");
      input = args[i];
    } else if (args[i] == "--") {
      options_end = true;
    } else if (args[i] == "-o" && i + 1 < args.size()) {
      output = args[++i];
    } else if (args[i] == "--write-us" && i + 1 < args.size()) {
      if (!parse_write_us(args[++i], &write_us)) {
        std::fprintf(stderr, "voqtool oplrender: bad --write-us value '%s' (a number of microseconds from 0 to %g)\n",
                     args[i].c_str(), kMaxWriteUs);
        return 2;
      }
    } else if (args[i] == "--write-delay" && i + 1 < args.size()) {
      if (!parse_write_us(args[++i], &delay_us)) {
        std::fprintf(stderr,
                     "voqtool oplrender: bad --write-delay value '%s' (a number of microseconds from 0 to %g)\n",
                     args[i].c_str(), kMaxWriteUs);
        return 2;
      }
    } else if (args[i] == "--max-seconds" && i + 1 < args.size()) {
      if (!parse_seconds(args[++i], &max_seconds)) {
        std::fprintf(stderr,
                     "voqtool oplrender: bad --max-seconds value '%s' (whole seconds from 1 to %ld: a WAV file "
                     "holds no more)\n",
                     args[i].c_str(), kMaxSeconds);
        return 2;
      }
    } else {
      return usage_error("oplrender");
    }
  }
  if (input.empty()) return usage_error("oplrender");
  if (output.empty()) output = output_name(input, ".wav");

  // Only a regular file is read: a device or a pipe may have no end (/dev/zero), and the
  // stream is read whole before it is rendered.
  struct stat st;
  const int error = stat(input.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (error) {
    std::fprintf(stderr, "voqtool oplrender: cannot read %s: %s\n", input.c_str(), std::strerror(error));
    return 1;
  }
  if (!S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "voqtool oplrender: cannot read %s: not a regular file (a device or a pipe)\n",
                 input.c_str());
    return 1;
  }
  const long long size = static_cast<long long>(st.st_size);
  FILE* f = std::fopen(input.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "voqtool oplrender: cannot read %s: %s\n", input.c_str(), std::strerror(errno));
    return 1;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
  const bool read_error = std::ferror(f) != 0;
  const int read_errno = errno;
  std::fclose(f);
  if (read_error) {
    std::fprintf(stderr, "voqtool oplrender: cannot read %s: %s\n", input.c_str(), std::strerror(read_errno));
    return 1;
  }
  bytes.resize(got);
  if (looks_like_voq_text(bytes)) {
    std::fprintf(stderr,
                 "voqtool oplrender: %s is a VOQ text, not a bare register stream (voqtool wav %s plays "
                 "it)\n",
                 input.c_str(), input.c_str());
    return 1;
  }
  if (pc::same_file(output, input)) {
    std::fprintf(stderr, "voqtool oplrender: cannot write %s: it is the input file\n", output.c_str());
    return 1;
  }
  if (cut_at(bytes, write_us, max_seconds))
    std::fprintf(stderr, "voqtool oplrender: %s plays longer than %ld s; the WAV file holds its first %ld s\n",
                 input.c_str(), max_seconds, max_seconds);
  bool is_stream = true;
  const int failure = render_wav(output, bytes, write_us, delay_us, &is_stream);
  if (!is_stream) {
    std::fprintf(stderr, "voqtool oplrender: %s is not a register stream\n", input.c_str());
    return 1;
  }
  if (failure) {
    std::fprintf(stderr, "voqtool oplrender: cannot write %s: %s\n", output.c_str(), std::strerror(failure));
    return 1;
  }
  return 0;
}

std::string help() {
  return "The stream is the VOQ music format without its text: a 2-byte little-endian PIT divisor\n"
         "(0 meaning 65536), then 3-byte records of a register and a 16-bit little-endian value;\n"
         "register 255 waits that many ticks of divisor / 1193180 s. A VOQ text (a file that starts\n"
         "with I#, as fmconv writes it) is refused: voqtool wav plays those.\n"
         "\n"
         "  -o FILE.wav        the WAV file to write (16-bit mono at 49716 Hz). Default: the input's\n"
         "                     name with .wav for its extension, beside it. An old file is replaced\n"
         "                     only once the new one is whole.\n"
         "  --write-us U       the bus time of one register write in microseconds, from 0 to 10000:\n"
         "                     the writes after a wait reach the chip U apart. Default: 30.2.\n"
         "  --write-delay U    the time from the end of a wait to the first write after it, in\n"
         "                     microseconds from 0 to 10000. Default: 0.\n"
         "  --max-seconds S    render at most the first S seconds (whole seconds, from 1 to\n"
         "                     43000, about what a WAV file can hold), with a warning when the\n"
         "                     stream is cut. Default: 3600.\n" +
         std::string(kReplaceHelp);
}

const Registration registration({"oplrender",
                                 "STREAM.bin [-o FILE.wav] [--write-us U] [--write-delay U] [--max-seconds S]: render a register "
                                 "stream through the FM chip",
                                 run, help});

}  // namespace

}  // namespace voqtool
