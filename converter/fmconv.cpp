// fmconv's main module: capture, the card and timer set-up, and the conversion itself.
#include "converter/fmconv.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "converter/bank.h"
#include "converter/mus_player.h"
#include "fm/adlib.h"
#include "fm/timer.h"
#include "platform/files/file_writer.h"
#include "platform/host/host.h"
#include "platform/machine/dos.h"
#include "platform/machine/ports.h"
#include "platform/host/terminal.h"

namespace fmconv {

// The capture buffer (196,700 bytes, of which the first 65,532 are ever filled).
uint8_t* VOQ_buffer = nullptr;
// Bytes stored in VOQ_buffer, 3 per record.
volatile uint32_t t_ct = 0;
// Bytes of every record offered, stored or not.
volatile uint32_t warn_ct = 0;
// Position while the buffer is written out.
uint32_t num_ct = 0;
// The output file.
FILE* VOQ_file = nullptr;

// Records one chip write or delay as (register, value low byte, value high byte). Only the
// first 21,844 records are kept; every record is counted, so that the converter can report
// what was dropped. A record is appended whole, never split by the clock routine.
void capture(uint16_t adr, uint16_t d) {
  bool was_enabled = pc::save_and_disable();
  if (t_ct < kCaptureLimit && VOQ_buffer) {
    uint32_t at = t_ct;
    VOQ_buffer[at] = static_cast<uint8_t>(adr & 0xFF);
    VOQ_buffer[at + 1] = static_cast<uint8_t>(d & 0xFF);
    VOQ_buffer[at + 2] = static_cast<uint8_t>(d >> 8);
    t_ct = at + 3;
  }
  warn_ct = warn_ct + 3;
  pc::restore_interrupts(was_enabled);
}

int Init() {
  if (!fm::SoundColdInit(0x388)) {
    std::printf("\nAdlib board not found!");
    return 0;
  }
  fm::Clk_install(TimeOut);
  return 1;
}

// Once the timer is removed no call of the clock routine begins any more; a call under way is
// waited for, so that the recording is whole before it is read.
void Terminate() {
  fm::Clk_uninstall();
  fm::WhenClkIdle();
}

std::string VoqFileName(const char* songName) {
  std::string name(songName);
  // The '.' is looked for in the file name itself, so that a song in a directory such as
  // "../songs/a.mus" does not lose its name to the dots of the path.
  size_t base = name.rfind('/');
  base = base == std::string::npos ? 0 : base + 1;
  size_t dot = name.find('.', base);
  if (dot == std::string::npos) return name + ".VOQ";
  return name.substr(0, dot + 1) + "VOQ";
}

// Reads the prompt's answer: one key without echo (or one byte of a pipe; its end counts as
// any key but '0').
static int read_answer(int readTerminal) {
  if (readTerminal) return pc::terminal_getch();
  return pc::getch();
}

// Writes the recording behind its header. The count in the header is t_ct, the bytes that
// follow it: the divisor's 2 bytes and all but the last 2 bytes of the records, so the file
// ends with the register byte of the last record (the editor's player stops there). The file
// replaces the old one only once every byte is written; 0, or the errno that stopped it.
static int write_voq(const std::string& VOQ_fname, int mode, uint32_t* size) {
  uint32_t count = t_ct;
  num_ct = count >= 2 ? count - 2 : 0;
  char header[40];
  const int header_size = std::snprintf(header, sizeof header, "I#N>%d,%u,%u,", mode, count / 1000, count % 1000);
  // The whole size is known before the first byte: a write in place that cannot fit is refused.
  int error = 0;
  pc::FileWrite* w = pc::file_write_begin(VOQ_fname, &error, static_cast<long long>(header_size) + 2 + num_ct);
  if (!w) return error;
  VOQ_file = pc::file_write_stream(w);
  if (VOQ_file) {
    std::fwrite(header, 1, static_cast<size_t>(header_size), VOQ_file);
    std::fputc(x_count & 0xFF, VOQ_file);
    std::fputc(x_count >> 8, VOQ_file);
    std::fwrite(VOQ_buffer, 1, num_ct, VOQ_file);
    *size = static_cast<uint32_t>(header_size) + 2 + num_ct;
  }
  VOQ_file = nullptr;
  return pc::file_write_finish(w);
}

// A conversion's failures say what the system refused, when asked to (voqtool does).
static const char* reasonPrefix = nullptr;
static void say_reason(const std::string& name, int error) {
  if (reasonPrefix && error) std::fprintf(stderr, "\n%s: %s: %s\n", reasonPrefix, name.c_str(), std::strerror(error));
}

// The program is asked to close while it converts (a signal: Ctrl-C at the terminal, a kill;
// or its input gone): the song stops as Esc stops it, the clock is given back, and nothing is
// written, so an old output file stays as it was. A signal ends the program with 128 + its
// number (130 for Ctrl-C), anything else with status 1: no conversion was made.
static void close_conversion(const pc::CloseRequest& request) {
  if (musRunning) fm::WhenClkIdle(StopMelo);
  Terminate();
  pc::terminal_restore();
  std::printf("\n\r");
  std::fflush(stdout);
  pc::dos_exit(request.reason == pc::CloseReason::Signal ? 128 + request.signal : 1);
}

// What one conversion holds, each given back exactly once however the conversion ends (in the
// reverse order of taking: the song's bytes, the song file, the bank, the clock interrupt, the
// driver's capture hook).
namespace {

// The driver hands every chip write to capture while the conversion runs.
struct CaptureInstalled {
  CaptureInstalled() { fm::set_capture(capture); }
  ~CaptureInstalled() { fm::set_capture(nullptr); }
  CaptureInstalled(const CaptureInstalled&) = delete;
  CaptureInstalled& operator=(const CaptureInstalled&) = delete;
};

// The card found and the timer service installed (Init), until give_back (Terminate).
class ClockInstalled {
 public:
  bool install() { return installed_ = Init() != 0; }
  void give_back() {
    if (installed_) Terminate();
    installed_ = false;
  }
  ~ClockInstalled() { give_back(); }

 private:
  bool installed_ = false;
};

struct BankCloser {
  void operator()(BankRec* bank) const { CloseBank(bank); }
};
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
struct MemoryFreer {
  void operator()(uint8_t* p) const { std::free(p); }
};
using OpenedBank = std::unique_ptr<BankRec, BankCloser>;
using OpenedFile = std::unique_ptr<FILE, FileCloser>;
using SongBytes = std::unique_ptr<uint8_t, MemoryFreer>;

}  // namespace

// Steps 3 to 13 of the conversion; the capture buffer has been allocated.
static int convert_with_buffer(const char* songName, const char* bankName, const ConvertOptions* options) {
  t_ct = 0;
  warn_ct = 0;
  status = 0;
  x_flag = -1;
  x_count = 0;
  cutAfterEnd = static_cast<uint8_t>(options->cutAfterEnd ? 1 : 0);
  meloIdle = options->idle;
  reasonPrefix = options->reasons;

  CaptureInstalled recording;
  ClockInstalled clock;
  if (!clock.install()) return 1;
  OpenedBank bank(OpenBank(bankName, 0));
  if (!bank) {
    int error = errno;
    std::fprintf(stderr, "\nUnable to open timbre bank file '%s'.", bankName);
    say_reason(bankName, error);
    return 1;
  }
  if (!LoadBank(bank.get())) {
    std::fprintf(stderr, "\nError while reading timbre bank.");
    return 1;
  }
  // A song is at least its header: a directory, or a file too short to hold one, is a song
  // that cannot be opened (and nothing is played or written for it).
  uint8_t headerBytes[kMusHeaderSize] = {};
  OpenedFile song(std::fopen(songName, "rb"));
  int songError = errno;
  if (song && std::fread(headerBytes, 1, sizeof headerBytes, song.get()) != sizeof headerBytes) {
    songError = std::ferror(song.get()) ? errno : 0;
    song.reset();
  }
  if (!song) {
    std::fprintf(stderr, "\n Unable to open music file '%s'.", songName);
    say_reason(songName, songError);
    return 1;
  }
  std::string VOQ_fname = options->outName ? std::string(options->outName) : VoqFileName(songName);
  std::printf("\n\rOutput file: %s\n\r", VOQ_fname.c_str());
  std::fflush(stdout);
  // The output must be writable now, as creating it here would show, but it is replaced only
  // once the whole recording is there. An output that is one of the inputs (SONG.VOQ as the
  // song, the bank by another name) counts as an output file that cannot be made.
  int outError = 0;
  if (pc::same_file(VOQ_fname, songName) || pc::same_file(VOQ_fname, bankName)) outError = EEXIST;
  else outError = pc::file_write_check(VOQ_fname);
  if (outError) {
    std::printf("\n\r Unable to open VOQ music file '%s'.", VOQ_fname.c_str());
    std::fflush(stdout);
    if (outError != EEXIST) say_reason(VOQ_fname, outError);
    else if (reasonPrefix) std::fprintf(stderr, "\n%s: %s is one of the input files\n", reasonPrefix, VOQ_fname.c_str());
    return 1;
  }

  MusHeader header;
  DecodeMusHeader(headerBytes, &header);
  uint32_t dataSize = header.dataSize & 0xFFFF;
  SongBytes data(static_cast<uint8_t*>(std::malloc(dataSize ? dataSize : 1)));
  if (!data) {
    std::fprintf(stderr, "\nMemory allocation error.");
    return 1;
  }
  // Only the bytes the file really has are played: a song that ends early ends there.
  uint32_t len = static_cast<uint32_t>(std::fread(data.get(), 1, dataSize, song.get()));
  song.reset();

  StartMelo(&header, data.get(), len, bank.get());
  WaitEndMelo(options->readTerminal);
  clock.give_back();

  int result = 0;
  uint32_t fileSize = 0;
  if (timbreMissing) {
    result = 1;  // nothing is written: an old output file stays as it was
  } else {
    int mode = options->mode;
    if (mode < 0) {
      std::printf("\n\n\r\aDo you want  0>Load only  or  1>Load & Play ?");
      std::fflush(stdout);
      int key = read_answer(options->readTerminal);
      std::printf("\n\r");
      mode = key == '0' ? 0 : 1;
    }
    int error = write_voq(VOQ_fname, mode, &fileSize);
    if (error) {
      // A full disk must not pass for a finished conversion.
      std::printf("\n\r Unable to write VOQ music file '%s'.", VOQ_fname.c_str());
      std::fflush(stdout);
      say_reason(VOQ_fname, error);
      result = 1;
    }
  }
  data.reset();
  bank.reset();
  if (result == 0 && warn_ct > t_ct)
    std::printf("\n\n\rWarning output file to large %ld bytes dropped.\n\r", static_cast<long>(warn_ct - t_ct));
  // The editor loads at most 32,929 bytes of a file: the music of a longer one stops there.
  if (result == 0 && fileSize > kEditorLoadBytes)
    std::printf("\n\rNote: %s is %lu bytes; the editor loads only its first %lu.\n\r", VOQ_fname.c_str(),
                static_cast<unsigned long>(fileSize), static_cast<unsigned long>(kEditorLoadBytes));
  std::fflush(stdout);
  return result;
}

static bool allocate_buffer() {
  VOQ_buffer = static_cast<uint8_t*>(std::malloc(kVoqBufferSize));
  if (!VOQ_buffer) {
    std::printf("\n\rNot enough memory to allocate Conversion buffer!");
    return false;
  }
  return true;
}

static void free_buffer() {
  std::free(VOQ_buffer);
  VOQ_buffer = nullptr;
}

// A conversion with the close action of a converter in place, the program's own afterwards.
static int convert_closing_cleanly(const char* songName, const char* bankName, const ConvertOptions* options) {
  pc::host_set_close_hook(pc::CloseHook(close_conversion));
  int result = convert_with_buffer(songName, bankName, options);
  pc::host_set_close_hook(nullptr);
  return result;
}

int Convert(const char* songName, const char* bankName, const ConvertOptions* options) {
  if (!allocate_buffer()) return 1;
  int result = convert_closing_cleanly(songName, bankName, options);
  free_buffer();
  std::fflush(stdout);
  std::fflush(stderr);
  return result;
}

// The seven lines of the usage, on the error output for a wrong command line, on the standard
// output when asked for.
static void print_usage(FILE* to) {
  std::fprintf(to, "\n\rUSE: fmconv <musfile.mus> <bankfile.snd>");
  std::fprintf(to, "\n\rConvert Adlib (tm) rols that have been converted");
  std::fprintf(to, "\n\rwith CONVERT.EXE in the SNDKIT12.ZIP to  VOQ format.");
  std::fprintf(to, "\n\rThe Velmar Online Quill terminal will then play the resulting");
  std::fprintf(to, "\n\r*.VOQ file online if uploaded into a message or sent as a log on file!");
  std::fprintf(to, "\n\rCONVERT.EXE requires your STANDARD.BNK file to be broke down into");
  std::fprintf(to, "\n\r*.INS files with the BANK MANAGER program in the SNDKIT12.ZIP");
}

static bool asks_for_help(const char* a) { return !std::strcmp(a, "-h") || !std::strcmp(a, "--help"); }

int fmconv_main(int argc, char** argv) {
  if (!allocate_buffer()) return 1;
  // "--" before the names lets a song whose name starts with '-' be given.
  char** names = argv + 1;
  int count = argc - 1;
  if (count > 0 && !std::strcmp(names[0], "--")) {
    ++names;
    --count;
  } else if (count > 0 && asks_for_help(names[0])) {
    print_usage(stdout);
    std::printf("\n");
    free_buffer();
    return 0;
  }
  if (count != 2) {
    // More than the two names is refused too: a third name meant something the program would
    // not do (an output name, an option).
    if (count > 2) std::fprintf(stderr, "\n\rfmconv: %d names given; it takes the song and the bank only", count);
    print_usage(stderr);
    free_buffer();
    return 1;
  }
  // What the system refused is said on a line of its own on the error output.
  ConvertOptions options = {nullptr, -1, 1, 0, nullptr, "fmconv"};
  pc::terminal_raw_begin();
  int result = convert_closing_cleanly(names[0], names[1], &options);
  pc::terminal_restore();
  free_buffer();
  std::fflush(stdout);
  std::fflush(stderr);
  return result;
}

}  // namespace fmconv
