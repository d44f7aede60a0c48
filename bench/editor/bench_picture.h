// The full 32 KB picture the editor's benchmarks and probes work over (VOQ_PICTURE_FILE, made
// by scripts/make_picture_buffer.py), and the frame their goals are measured against.
#pragma once
#include "buffer/cmd_buffer.h"
#include "platform/machine/machine.h"
#include "voq/replay.h"
#include "voq/session.h"

namespace voqbrush {

// One frame of a 60 Hz display, the goal of every step a person waits for.
constexpr double kFrameNs = 16e6;

// A machine fresh from config, started as the editor starts, with the picture in its command
// buffer; false if the picture is missing or does not fill the buffer.
inline bool load_picture(const pc::MachineConfig& config = pc::MachineConfig{}) {
  pc::machine_reset(config);
  voq_session_start(true);
  reset_cmd_buffer();
  return voq_load_file(VOQ_PICTURE_FILE) && end_of_buffer == 32768;
}

// The same with the picture replayed onto the screen and the buffer emptied again, as a tool
// starts over a picture it did not record.
inline bool picture_on_screen(const pc::MachineConfig& config = pc::MachineConfig{}) {
  if (!load_picture(config)) return false;
  display_file();
  reset_cmd_buffer();
  return true;
}

}  // namespace voqbrush
