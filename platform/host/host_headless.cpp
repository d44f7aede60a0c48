// The headless back end: no window; input comes from a script of events at machine times.
#include <algorithm>
#include <chrono>
#include <deque>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/graphics/display.h"
#include "platform/graphics/graphics.h"
#include "platform/host/host_backends.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/mouse_driver.h"

namespace pc {

namespace {

struct ScriptEvent {
  enum Kind { Key, Text, Entry, Move, Button, Snapshot, Close, CtrlBreak } kind;
  uint64_t at;
  int a = 0, b = 0;
  std::string text;
  KeyPress key{};
};

// Scripted input, in time order (events at the same time keep the order they were given in).
// Made on first use: the first headless back end is built while host.cpp's statics are
// initialised, which may come before this file's.
std::deque<ScriptEvent>& script_queue() {
  static std::deque<ScriptEvent> events;
  return events;
}

// The key of script_idle_key and its period in cycles (0: none).
uint8_t idle_ascii = 0, idle_scan = 0;
uint64_t idle_period = 0;
// Machine time at which a key (scripted or idle) was last delivered or seen waiting.
uint64_t last_key_at = 0;
// Machine time at which input (any scripted event, an idle key) was last delivered, or the
// close action for an ended script last returned: the idle time counts from there.
uint64_t last_input_at = 0;
// The idle time after which a program that waits for input, or polls for it, with the script
// used up is asked to close (script_idle_close sets both).
uint64_t wait_idle_close = 0, poll_idle_close = kDefaultPollIdleClose;

// The picture as the monitor shows it (the visual page through the palette, the mouse cursor
// over it) as a PNG file.
// 0, or the errno that stopped the write.
int write_screen_png(const std::string& path) {
#if PC_WEB_HOST
  (void)path;
  return ENOSYS;  // the page writes no files
#else
  const Display& d = display();
  std::vector<uint32_t> composed(static_cast<size_t>(d.width) * d.height);
  host_compose_picture(composed.data(), d.width, d.height);
  std::vector<uint8_t> rgb(composed.size() * 3);
  for (size_t i = 0; i < composed.size(); ++i) {
    rgb[3 * i] = static_cast<uint8_t>(composed[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(composed[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(composed[i]);
  }
  int error = 0;
  write_png_rgb(path, rgb.data(), d.width, d.height, &error);
  return error;
#endif
}

void queue(ScriptEvent e) {
  std::deque<ScriptEvent>& script = script_queue();
  auto pos = std::upper_bound(script.begin(), script.end(), e.at, [](uint64_t t, const ScriptEvent& x) { return t < x.at; });
  script.insert(pos, std::move(e));
}

class HeadlessBackend : public HostBackend {
 public:
  // A new machine starts with an empty script.
  HeadlessBackend() {
    script_queue().clear();
    idle_period = 0;
    last_key_at = 0;
    last_input_at = 0;
    wait_idle_close = 0;
    poll_idle_close = kDefaultPollIdleClose;
  }
  // Real time: the next scripted input (or idle key) is due then.
  int64_t ns_until_pump_due() override {
    const uint64_t at = next_input_cycles(), now = machine_cycles();
    if (at == UINT64_MAX) return INT64_MAX;
    return at <= now ? 0 : static_cast<int64_t>(static_cast<unsigned __int128>(at - now) * 1000000000u / kPitHz);
  }
  bool pump(bool idle) override {
    if (idle_period != 0 && keyboard_pending() > 0) last_key_at = machine_cycles();  // a key waits
    if (idle_key_due()) {
      keyboard_push(KeyCode{idle_ascii, idle_scan});
      last_key_at = last_input_at = machine_cycles();
      return true;
    }
    if (script_queue().empty() || script_queue().front().at > machine_cycles()) {
      // Real time only (virtual time never pumps idle): a program that only polls, such as a
      // command-line program waiting for its song to end, sleeps a millisecond, not spins.
      if (idle) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return false;
    }
    uint64_t now = machine_cycles();
    while (!script_queue().empty() && script_queue().front().at <= now) {
      // A buffer entry waits for room, as a typist waits for the program to take the keys;
      // everything after it waits too, so the order of input is kept.
      if (script_queue().front().kind == ScriptEvent::Entry && keyboard_pending() >= kKeyboardBufferSize) break;
      ScriptEvent e = std::move(script_queue().front());
      script_queue().pop_front();
      if (e.kind != ScriptEvent::Snapshot) last_input_at = now;
      if (e.kind == ScriptEvent::Key || e.kind == ScriptEvent::Text || e.kind == ScriptEvent::Entry ||
          e.kind == ScriptEvent::CtrlBreak)
        last_key_at = now;
      switch (e.kind) {
        case ScriptEvent::Key: keyboard_key_down(e.key); break;
        case ScriptEvent::Text: keyboard_text(e.text); break;
        case ScriptEvent::Entry: keyboard_push(KeyCode{static_cast<uint8_t>(e.a), static_cast<uint8_t>(e.b)}); break;
        case ScriptEvent::Move: mouse_host_move(e.a, e.b); break;
        case ScriptEvent::Button: mouse_host_button(e.a, e.b != 0); break;
        case ScriptEvent::Snapshot:
          if (const int error = write_screen_png(e.text)) {
            // The session goes on, but it did not do what it was asked: it ends with status 1.
            std::fprintf(stderr, "machine: cannot write %s: %s\n", e.text.c_str(), std::strerror(error));
            host_note_failure();
          }
          break;
        case ScriptEvent::Close: host_request_close(CloseRequest{CloseReason::WindowClosed, 0}); break;
        case ScriptEvent::CtrlBreak: keyboard_ctrl_break(); break;
      }
    }
    return true;
  }
  // A buffer entry held back by a full buffer is not due until the program takes a key.
  uint64_t next_input_cycles() const override {
    // The idle key is due only into an empty buffer; while a key waits it is not.
    if (script_queue().empty()) return idle_period && keyboard_pending() == 0 ? last_key_at + idle_period : UINT64_MAX;
    if (script_queue().front().kind == ScriptEvent::Entry && keyboard_pending() >= kKeyboardBufferSize) return UINT64_MAX;
    return script_queue().front().at;
  }
  uint64_t script_close_at(bool waiting) const override {
    if (!script_queue().empty() || idle_period != 0) return UINT64_MAX;  // more input is to come
    uint64_t idle = waiting ? wait_idle_close : poll_idle_close;
    return idle > UINT64_MAX - last_input_at ? UINT64_MAX : last_input_at + idle;
  }
  void script_close_done() override { last_input_at = machine_cycles(); }

 private:
  static bool idle_key_due() {
    return idle_period != 0 && script_queue().empty() && keyboard_pending() == 0 && machine_cycles() >= last_key_at + idle_period;
  }
};

}  // namespace

std::unique_ptr<HostBackend> make_headless_backend() { return std::make_unique<HeadlessBackend>(); }

void script_key(uint64_t at, const KeyPress& press) {
  queue({ScriptEvent::Key, at, 0, 0, {}, press});
}
void script_text(uint64_t at, const std::string& utf8) { queue({ScriptEvent::Text, at, 0, 0, utf8}); }
void script_buffer_entry(uint64_t at, uint8_t ascii, uint8_t scan) { queue({ScriptEvent::Entry, at, ascii, scan, {}}); }
void script_mouse_move(uint64_t at, int x, int y) { queue({ScriptEvent::Move, at, x, y, {}}); }
void script_mouse_button(uint64_t at, int button, bool down) { queue({ScriptEvent::Button, at, button, down ? 1 : 0, {}}); }
void script_snapshot(uint64_t at, const std::string& path) { queue({ScriptEvent::Snapshot, at, 0, 0, path}); }
void script_ctrl_break(uint64_t at) { queue({ScriptEvent::CtrlBreak, at, 0, 0, {}}); }
void script_close(uint64_t at) { queue({ScriptEvent::Close, at, 0, 0, {}}); }
void script_idle_key(uint64_t period, uint8_t ascii, uint8_t scan) {
  idle_period = period;
  idle_ascii = ascii;
  idle_scan = scan;
}

void script_idle_close(uint64_t idle_cycles) { wait_idle_close = poll_idle_close = idle_cycles; }

void script_type(uint64_t at, const std::string& text, uint64_t spacing) {
  for (unsigned char c : text) {
    if (c == '\r' || c == '\n') script_key(at, KeyPress{kKeyEnter});
    else if (c == 8) script_key(at, KeyPress{kKeyBackspace});
    else if (c == 9) script_key(at, KeyPress{kKeyTab});
    else if (c == 27) script_key(at, KeyPress{kKeyEsc});
    else if (c >= 1 && c <= 26) script_key(at, KeyPress{key_of_character('a' + c - 1), false, kShiftCtrl | kShiftLeftCtrl});
    else {
      // As a window delivers it: the key press, then the character it types.
      bool upper = c >= 'A' && c <= 'Z';
      script_key(at, KeyPress{key_of_character(upper ? c - 'A' + 'a' : c), false, upper ? kShiftLeft : uint16_t(0)});
      script_text(at, std::string(1, static_cast<char>(c)));
    }
    at += spacing;
  }
}

}  // namespace pc
