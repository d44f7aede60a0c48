// A fresh machine in the state start-up leaves, a command buffer filled from a string, and
// replays that report what they read and wrote.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "buffer/cmd_buffer.h"
#include "platform/machine/dos.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "voq/reader.h"
#include "voq/replay.h"
#include "voq/session.h"
#include "voq/trace_log.h"

namespace voqbrush {

class VoqTest : public testing::Test {
 protected:
  void SetUp() override { start(pc::Adapter::VGA); }
  void start(pc::Adapter adapter) {
    pc::MachineConfig config;
    config.adapter = adapter;
    pc::machine_reset(config);
    voq_session_start(true);
    reset_cmd_buffer();
  }
  static void load(const std::string& bytes) {
    reset_cmd_buffer();
    std::copy(bytes.begin(), bytes.end(), filebuffer);
    end_of_buffer = static_cast<uint32_t>(bytes.size());
  }
  // Replays `bytes` and returns the account of what was read and written.
  static std::string trace(const std::string& bytes) {
    load(bytes);
    trace_log_begin();
    display_file();
    return trace_log_end();
  }
  static void replay(const std::string& bytes) {
    load(bytes);
    display_file();
  }
  // Puts the reading cursor before the first byte of `bytes`.
  static void read_from(const std::string& bytes) {
    load(bytes);
    voq.reader.f_ct = UINT32_MAX;
    voq.reader.bytes_parsed = 0;
  }
  static int pixel(int x, int y) { return static_cast<int>(pc::getpixel(x, y)); }
};

// Hex of a string, as trace lines write bytes.
inline std::string hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace voqbrush
