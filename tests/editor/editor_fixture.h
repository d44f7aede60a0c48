// A fresh headless machine in the state the editor's start-up leaves, with mouse and key
// actions queued at virtual times from "now", and the recorded command text to check.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "buffer/cmd_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/host/host.h"
#include "platform/machine/dos.h"
#include "platform/machine/machine.h"
#include "voq/session.h"

namespace voqbrush {

class EditorTest : public testing::Test {
 protected:
  void SetUp() override { start(); }
  void start(pc::Adapter adapter = pc::Adapter::VGA) {
    pc::MachineConfig config;
    config.adapter = adapter;
    pc::machine_reset(config);
    voq_session_start(true);
    reset_cmd_buffer();
    at_ = pc::machine_cycles();
  }

  // ---- Actions, each after the one before, at virtual times (milliseconds).
  // Time of the next action: later actions follow it.
  uint64_t at_ = 0;
  void wait(uint64_t ms) { at_ += pc::ms_cycles(ms); }
  void move(int x, int y) {
    pc::script_mouse_move(at_, x, y);
    wait(200);
  }
  // button 0 left, 1 right, 2 middle.
  void down(int button) {
    pc::script_mouse_button(at_, button, true);
    wait(100);
  }
  void up(int button) {
    pc::script_mouse_button(at_, button, false);
    wait(100);
  }
  // Both buttons at one instant.
  void down_both() {
    pc::script_mouse_button(at_, 0, true);
    pc::script_mouse_button(at_, 1, true);
    wait(100);
  }
  void up_both() {
    pc::script_mouse_button(at_, 0, false);
    pc::script_mouse_button(at_, 1, false);
    wait(100);
  }
  void click(int x, int y, int button = 0) {
    pc::script_mouse_move(at_, x, y);
    wait(100);
    down(button);
    up(button);
    wait(200);
  }
  // A press of the left button and its release that reach the machine together (a touchpad
  // tap, xdotool's click), then 300 ms.
  void tap(int x, int y) {
    pc::script_mouse_move(at_, x, y);
    wait(100);
    pc::script_mouse_button(at_, 0, true);
    pc::script_mouse_button(at_, 0, false);
    wait(300);
  }
  // Types ASCII text (CR as Enter), one key every 30 ms.
  void type(const std::string& text) {
    pc::script_type(at_, text, pc::ms_cycles(30));
    wait(30 * text.size() + 500);
  }
  // A BIOS keyboard entry (for extended keys: ascii 0 and the scan code).
  void key(uint8_t ascii, uint8_t scan = 0) {
    pc::script_buffer_entry(at_, ascii, scan);
    wait(300);
  }

  // The command buffer's bytes in use.
  static std::string recorded() {
    return std::string(reinterpret_cast<const char*>(filebuffer), end_of_buffer);
  }
  // Puts bytes into the command buffer as a load would.
  static void load(const std::string& bytes) {
    reset_cmd_buffer();
    std::copy(bytes.begin(), bytes.end(), filebuffer);
    end_of_buffer = static_cast<uint32_t>(bytes.size());
  }
  static int pixel(int x, int y) { return static_cast<int>(pc::getpixel(x, y)); }
};

}  // namespace voqbrush
