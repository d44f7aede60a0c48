// The viewer page's program: replays a VOQ file as the terminal shows it, from the state the
// editor's start-up leaves, on the web back end, then keeps the picture up while a song plays
// on. The page's script starts it once per file, in a module instance of the file's own.
// Ctrl-C and Ctrl-Break do not end it: as in the editor and the native viewer, a Ctrl-C ends
// the replay only, and the page says that the replay was stopped.
#include <cstdint>
#include <string>

#include "buffer/cmd_buffer.h"
#include "buffer/file_io.h"
#include "platform/host/host_web.h"
#include "platform/machine/dos.h"
#include "platform/machine/machine.h"
#include "platform/machine/ports.h"
#include "voq/line_speed.h"
#include "voq/reader.h"
#include "voq/replay.h"
#include "voq/session.h"

namespace {

void follow_line_speed(uint32_t bits_per_second) { voqbrush::line_speed_set(bits_per_second); }

// The bytes of the file the replay has read (it reads past the end only when stopped).
uint32_t bytes_read() {
  const voqbrush::voq_reader& r = voqbrush::voq.reader;
  return r.bytes_parsed < r.file_length ? r.bytes_parsed : r.file_length;
}

// The break handlers of the editor's start-up: they return at once, so that DOS carries on
// with the call it was in and a Ctrl-C is left for the replay's own key test.
void ignore_break() {}

// Tells the page a load error in the editor's own words.
void load_error(const char* message) { pc::web_tell_page((std::string("error:") + message).c_str()); }

}  // namespace

// Replays the file whose `length` bytes the page has put at `bytes` (at most what the editor's
// Load takes, and one more when the file went on beyond that) with the line at
// `bits_per_second` (0 instant). Returns 1 when the file cannot be replayed; otherwise it never
// returns. The module has no file system: the page hands the file over in memory.
extern "C" int voq_page_view(const uint8_t* bytes, uint32_t length, uint32_t bits_per_second) {
  pc::MachineConfig config;
  config.time = pc::TimeMode::Virtual;
  config.backend = pc::Backend::Web;
  pc::machine_reset(config);
  voqbrush::load_buffer_memory(bytes, length);
  if (voqbrush::end_of_buffer == 0) {
    load_error("READ Error 0 bytes loaded!");
    return 1;
  }
  // As the editor's Load does, an over-long file keeps the bytes that fit, and they replay.
  if (voqbrush::end_of_buffer > voqbrush::kFileMaxBytes) load_error("READ Error file exceeds buffer!");
  pc::setvect(0x1B, ignore_break);
  pc::setvect(0x23, ignore_break);
  pc::setcbrk(0);
  voqbrush::voq_session_start(true);
  voqbrush::line_speed_set(bits_per_second);
  pc::web_set_line_speed_hook(follow_line_speed);
  pc::web_set_progress_hook(bytes_read);
  voqbrush::display_file();
  // A Ctrl-C sets the count past the end (as does a group that reads past the end of the file):
  // the page, which knows whether it sent one, tells the two apart.
  const voqbrush::voq_reader& r = voqbrush::voq.reader;
  pc::web_tell_page(r.bytes_parsed > r.file_length ? "replay-ended-past-end" : "replay-ended");
  // The picture stays and a song plays on; keys typed now are taken and dropped.
  for (;;) pc::getch();
}

int main() { return 0; }
