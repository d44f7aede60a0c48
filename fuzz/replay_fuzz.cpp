// Fuzzing the replay: any byte sequence up to the command buffer's size is loaded and
// replayed headless in virtual time from the start-up state. Nothing may read or write
// outside a buffer, and nothing may wait for ever: an Enter is typed whenever 100 ms of virtual
// time pass without a key, and the number of command executions and the virtual time of one input are bounded
// (a loop whose end is never reached would otherwise run until Ctrl-C). A click-zone choice
// with loop-back on and no zone under the cursor never ends either, since it is never left
// without a choice: each refused choice writes a BEL, and after many of them, or past the
// input's time, the replay is abandoned from inside the console hook.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "buffer/cmd_buffer.h"
#include "platform/host/host.h"
#include "platform/machine/machine.h"
#include "voq/loops.h"
#include "voq/reader.h"
#include "voq/replay.h"
#include "voq/session.h"
#include "voq/trace.h"

namespace {

constexpr int kMaxExecutions = 20000;
constexpr uint64_t kMaxCycles = pc::kPitHz * 600;  // ten virtual minutes
int executions = 0;
int bells = 0;
// Where an abandoned replay goes on (the frames skipped hold no resources).
std::jmp_buf abandon;

// Ends a replay that has run long enough: the loop stops and the driver ends after the
// group under way.
void on_command(uint8_t) {
  if (++executions > kMaxExecutions || pc::machine_cycles() > kMaxCycles) {
    voqbrush::voq.loops.lp_flg = 0;
    voqbrush::voq.reader.bytes_parsed = voqbrush::voq.reader.file_length + 1;
  }
}

void on_console(uint8_t c) {
  if ((c == 7 && ++bells > 200) || pc::machine_cycles() > kMaxCycles) std::longjmp(abandon, 1);
}

const voqbrush::voq_trace_hooks kHooks = {
    [](int16_t) {}, [](const char*) {}, [](uint8_t) {}, on_command, on_console,
};

void type_enters() { pc::script_idle_key(pc::ms_cycles(100), '\r', 0x1C); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > voqbrush::kFileBufferSize) size = voqbrush::kFileBufferSize;
  pc::machine_reset();
  voqbrush::voq_session_start(true);
  voqbrush::reset_cmd_buffer();
  std::memcpy(voqbrush::filebuffer, data, size);
  voqbrush::end_of_buffer = static_cast<uint32_t>(size);
  type_enters();
  executions = 0;
  bells = 0;
  voqbrush::voq_trace = &kHooks;
  if (setjmp(abandon) == 0) voqbrush::display_file();
  voqbrush::voq_trace = nullptr;
  return 0;
}
