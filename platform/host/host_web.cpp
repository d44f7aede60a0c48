// The web back end: a page's canvas shows the machine's picture, the page's keyboard and
// mouse feed it, its sound goes to the page's audio output, and the page's animation frames
// pace its time.
//
// The machine runs in virtual time, as headless does, so that a replay reads the same clock
// and draws the same picture as it does headless. The back end holds virtual time to the
// page's clock: whenever the program has caught up with it, control goes back to the browser
// until the next animation frame (the module's stack is suspended meanwhile and resumed from
// the frame). The page's clock is the wall clock, moved on by the key and clock polls that the
// program makes while it draws: in virtual time each poll lets a little time pass, which on
// the page would slow an instant replay down to the polls' pace.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/graphics/display.h"
#include "platform/graphics/graphics.h"
#include "platform/host/host_audio.h"
#include "platform/host/host_backends.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_web.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_parts.h"
#include "platform/machine/mouse_driver.h"

namespace pc {

namespace {

// ---- The page's script (its host object is Module.voqPage) ----

// Resolves on the page's next animation frame.
EM_ASYNC_JS(void, page_next_frame, (), { await Module.voqPage.nextFrame(); });
// Resolves as soon as the browser has run its waiting tasks (input, painting).
EM_ASYNC_JS(void, page_yield, (), { await Module.voqPage.yieldToPage(); });
EM_JS(double, page_now_ms, (), { return performance.now(); });
// Takes the oldest input event: its kind (0 when none, or when it is a key and keys are not
// taken now), up to four numbers into ints and its text into text.
EM_JS(int, page_take_event, (int* ints, char* text, int text_size, int take_keys), {
  const e = Module.voqPage.takeEvent(take_keys);
  if (!e) return 0;
  for (let i = 0; i < 4; ++i) HEAP32[(ints >> 2) + i] = e.ints[i] | 0;
  stringToUTF8(e.text || "", text, text_size);
  return e.kind;
});
// Hands the page the picture as the monitor shows it and the visual page alone (one view for
// both when they are the same pixels).
EM_JS(void, page_present, (const uint8_t* shown, const uint8_t* picture, int w, int h, int cursor_shown), {
  const p = HEAPU8.subarray(picture, picture + w * h * 4);
  Module.voqPage.present(shown === picture ? p : HEAPU8.subarray(shown, shown + w * h * 4), p, w, h, cursor_shown != 0);
});
EM_JS(void, page_play, (const int16_t* samples, int count), {
  Module.voqPage.play(HEAP16.subarray(samples >> 1, (samples >> 1) + count));
});
EM_JS(void, page_event, (const char* what), { Module.voqPage.tell(UTF8ToString(what)); });
// The machine is about to make its first sound: resolves once the page may play it (after the
// visitor's first gesture, at once when there has been one) or the visitor chose to go on
// without sound.
EM_ASYNC_JS(void, page_wait_for_sound, (), { await Module.voqPage.waitForSound(); });
// How far the program has read its file (bytes).
EM_JS(void, page_progress, (double bytes), { Module.voqPage.progress(bytes); });
// Gives the page the place of the count it raises with every input event it queues.
EM_JS(void, page_attach, (int32_t* pending), { Module.voqPage.attach(pending >> 2); });

// Input events the page has queued since they were last taken (raised by the page's script),
// so that a poll with nothing new costs no call into the page.
int32_t page_pending = 0;

// Input event kinds, as the page's script numbers them.
enum PageEvent { kNone = 0, kKey = 1, kPointer = 2, kButton = 3, kLineSpeed = 4 };

// Page key codes (KeyboardEvent.code) of the keys that type no character (and Space): the PC
// key's make code and whether it is grey.
struct NamedKey {
  const char* code;
  uint8_t scan;
  bool grey;
};
constexpr NamedKey kNamedKeys[] = {
    {"Enter", kKeyEnter, false}, {"NumpadEnter", kKeyEnter, true}, {"Escape", kKeyEsc, false},
    {"Backspace", kKeyBackspace, false}, {"Tab", kKeyTab, false}, {"Pause", kKeyBreak, true},
    {"ArrowUp", kKeyUp, true}, {"ArrowDown", kKeyDown, true}, {"ArrowLeft", kKeyLeft, true},
    {"ArrowRight", kKeyRight, true}, {"Home", kKeyHome, true}, {"End", kKeyEnd, true},
    {"PageUp", kKeyPageUp, true}, {"PageDown", kKeyPageDown, true},
    {"Insert", kKeyInsert, true}, {"Delete", kKeyDelete, true},
    {"F1", kKeyF1, false}, {"F2", kKeyF1 + 1, false}, {"F3", kKeyF1 + 2, false}, {"F4", kKeyF1 + 3, false},
    {"F5", kKeyF1 + 4, false}, {"F6", kKeyF1 + 5, false}, {"F7", kKeyF1 + 6, false}, {"F8", kKeyF1 + 7, false},
    {"F9", kKeyF1 + 8, false}, {"F10", kKeyF1 + 9, false}, {"F11", kKeyF11, false}, {"F12", kKeyF12, false},
    {"Numpad0", kKeyInsert, false}, {"Numpad1", kKeyEnd, false}, {"Numpad2", kKeyDown, false},
    {"Numpad3", kKeyPageDown, false}, {"Numpad4", kKeyLeft, false}, {"Numpad5", 0x4C, false},
    {"Numpad6", kKeyRight, false}, {"Numpad7", kKeyHome, false}, {"Numpad8", kKeyUp, false},
    {"Numpad9", kKeyPageUp, false}, {"NumpadDecimal", kKeyDelete, false},
    {"Minus", 0x0C, false}, {"Equal", 0x0D, false}, {"BracketLeft", 0x1A, false},
    {"BracketRight", 0x1B, false}, {"Backslash", 0x2B, false}, {"Space", 0x39, false},
};

// The PC key of a page key: its named key, or the letter or digit key it is, or (for keys of
// other layouts) the key whose character it types, which may be none of the PC's (scan 0).
// False for a key that types nothing and has no name here: it is no key press at all.
bool key_of_code(const std::string& code, const std::string& typed, KeyPress* press) {
  for (const NamedKey& k : kNamedKeys) {
    if (code != k.code) continue;
    press->scan = k.scan;
    press->grey = k.grey;
    return true;
  }
  if (code.size() == 4 && code.compare(0, 3, "Key") == 0 && code[3] >= 'A' && code[3] <= 'Z') {
    press->scan = key_of_character(uint32_t(code[3] - 'A' + 'a'));
    return true;
  }
  if (code.size() == 6 && code.compare(0, 5, "Digit") == 0 && code[5] >= '0' && code[5] <= '9') {
    press->scan = key_of_character(uint32_t(code[5]));
    return true;
  }
  if (typed.size() != 1) return false;
  // Keys of other layouts: the character they type, lower-cased.
  const char c = typed[0] >= 'A' && typed[0] <= 'Z' ? char(typed[0] - 'A' + 'a') : typed[0];
  press->scan = key_of_character(uint8_t(c));
  return true;
}

// Modifier bits of a page key event, as the page's script packs them.
constexpr int kPageShift = 1, kPageCtrl = 2, kPageAlt = 4, kPageAltGr = 8, kPageNumLock = 16, kPageCapsLock = 32;

// The BIOS shift state of a page key event (the page tells Shift, Ctrl and Alt as the left keys).
uint16_t shift_state(int page_mods) {
  uint16_t s = 0;
  if (page_mods & kPageShift) s |= kShiftLeft;
  if (page_mods & kPageCtrl) s |= kShiftCtrl | kShiftLeftCtrl;
  if (page_mods & kPageAlt) s |= kShiftAlt | kShiftLeftAlt;
  if (page_mods & kPageAltGr) s |= kShiftAlt;
  if (page_mods & kPageNumLock) s |= kShiftNumLock;
  if (page_mods & kPageCapsLock) s |= kShiftCapsLock;
  return s;
}

// The program's hook for the line-speed control.
void (*line_speed_hook)(uint32_t) = nullptr;
// The program's count of the bytes of its file read so far (for the page's progress bar).
uint32_t (*progress_hook)() = nullptr;

// Idle polls after the program last drew that are still taken as its work (a replay's line
// ends and held-back 'I's draw nothing); the polls after them wait for the page's clock.
constexpr int kFreePolls = 16;
// Hand-overs to the browser: at least this often while the program is busy (ms).
constexpr double kBusySliceMs = 30;
// The most that the page's clock may lie ahead of the machine after the page was away (a tab
// in the background): the machine catches up at most this far, then goes on from there.
constexpr uint64_t kMaxCatchUp = kPitHz / 4;

class WebBackend : public HostBackend {
 public:
  WebBackend() {
    origin_ms_ = page_now_ms();
    last_handover_ms_ = origin_ms_;
    // The sound is captured in memory and streamed to the page from there.
    audio_open_memory();
    page_pending = 0;
    page_attach(&page_pending);
  }
  ~WebBackend() override;

  void idle_poll_begins() override {
    const uint64_t drawing = display().drawing;
    if (drawing != seen_drawing_) idle_polls_ = 0;
    else if (idle_polls_ < kFreePolls) ++idle_polls_;
    seen_drawing_ = drawing;
    // A poll of a program at work costs the page nothing; one that only waits is paced.
    if (idle_polls_ < kFreePolls) free_poll_end_ = machine_cycles() + kIdlePollCycles;
  }

  bool pump(bool) override {
    bool arrived = take_events();
    const uint64_t now = machine_cycles();
    if (now >= limit_) {
      uint64_t clock = page_clock();
      // Within a free poll the page's clock moves on past the poll's end.
      if (now <= free_poll_end_ && free_poll_end_ >= clock) {
        credit_ += static_cast<int64_t>(free_poll_end_ + 1 - clock);
        clock = free_poll_end_ + 1;
      }
      limit_ = clock;
      while (now >= limit_) {
        hand_over(true);
        arrived |= take_events();
        limit_ = page_clock();
      }
    } else if ((++pumps_ & 63) == 0 && page_now_ms() - last_handover_ms_ >= kBusySliceMs) {
      hand_over(false);
      arrived |= take_events();
      limit_ = std::max(limit_, page_clock());
    }
    if (now >= free_poll_end_) free_poll_end_ = 0;
    return arrived;
  }

  // The program may run on by itself until the page's clock, as it stood when last read.
  uint64_t next_input_cycles() const override { return limit_; }

  // The page shows that the program waits for a key (or, after a Ctrl-S, for the Ctrl-Q),
  // until a key reaches the keyboard.
  void program_waits_for_key() override {
    if (waiting_for_key_) return;
    waiting_for_key_ = true;
    tell("key-wait");
  }

  void tell(const char* what) {
    present(true);
    send_sound();
    send_progress();
    page_event(what);
  }

 private:
  // The page's clock in machine cycles.
  uint64_t page_clock() {
    const double ms = page_now_ms() - origin_ms_;
    int64_t c = static_cast<int64_t>(ms * (kPitHz / 1000.0)) + credit_;
    const int64_t now = static_cast<int64_t>(machine_cycles());
    // After a long absence (the page in the background) the machine does not race to catch
    // up: the clock is set back to lie at most kMaxCatchUp ahead.
    if (c > now + static_cast<int64_t>(kMaxCatchUp)) {
      credit_ -= c - (now + static_cast<int64_t>(kMaxCatchUp));
      c = now + static_cast<int64_t>(kMaxCatchUp);
    }
    return c > 0 ? static_cast<uint64_t>(c) : 0;
  }

  // Gives the browser control: until its next animation frame when the program has to wait
  // for time, or only until it has run its waiting tasks when the program is busy.
  void hand_over(bool wait_for_frame) {
    present(false);
    send_sound();
    send_progress();
    if (wait_for_frame) page_next_frame();
    else page_yield();
    last_handover_ms_ = page_now_ms();
  }

  // Sends the picture when something changed since it was last sent (or always when forced):
  // the visual page in RGBA, and what the monitor shows, which differs from it only while the
  // mouse cursor is shown (otherwise the page is sent once for both).
  void present(bool force) {
    const uint64_t gen = display().generation, cur = mouse_cursor_generation();
    if (!force && gen == shown_generation_ && cur == shown_cursor_) return;
    shown_generation_ = gen;
    shown_cursor_ = cur;
    const Display& d = display();
    const size_t n = static_cast<size_t>(d.width) * d.height;
    // The palette as RGBA bytes in memory order.
    uint8_t colours[16][4];
    for (int i = 0; i < 16; ++i) {
      const uint32_t c = ega_to_rgb(d.palette[i] & 63);
      colours[i][0] = static_cast<uint8_t>(c >> 16);
      colours[i][1] = static_cast<uint8_t>(c >> 8);
      colours[i][2] = static_cast<uint8_t>(c);
      colours[i][3] = 255;
    }
    picture_.resize(n * 4);
    const uint8_t* page = d.visual_page < kMaxPages ? d.page_memory[d.visual_page] : nullptr;
    for (size_t i = 0; i < n; ++i) std::memcpy(&picture_[4 * i], colours[page ? page[i] & 15 : 0], 4);
    const bool cursor = mouse_cursor_view().visible;
    if (cursor) {
      composed_.resize(n);
      host_compose_picture(composed_.data(), d.width, d.height);
      shown_.resize(n * 4);
      for (size_t i = 0; i < n; ++i) {
        shown_[4 * i] = static_cast<uint8_t>(composed_[i] >> 16);
        shown_[4 * i + 1] = static_cast<uint8_t>(composed_[i] >> 8);
        shown_[4 * i + 2] = static_cast<uint8_t>(composed_[i]);
        shown_[4 * i + 3] = 255;
      }
    }
    page_present(cursor ? shown_.data() : picture_.data(), picture_.data(), d.width, d.height, cursor ? 1 : 0);
  }

  void send_progress() {
    if (!progress_hook) return;
    const uint32_t bytes = progress_hook();
    if (bytes == sent_progress_) return;
    sent_progress_ = bytes;
    page_progress(bytes);
  }

  // Streams the sound made up to now to the page.
  void send_sound() {
    audio_advance(machine_cycles(), true);
    audio_take_samples(samples_);
    if (samples_.empty()) return;
    // The first sound waits for the page to be able to play it (browsers start sound only after
    // a gesture). The machine stands still meanwhile and its clock goes on from where it was:
    // the sound is heard from its start and the picture is the same.
    if (!sound_cleared_ && std::any_of(samples_.begin(), samples_.end(), [](int16_t v) { return v != 0; })) {
      sound_cleared_ = true;
      const double before = page_now_ms();
      page_wait_for_sound();
      const double waited = page_now_ms() - before;
      origin_ms_ += waited;
      last_handover_ms_ += waited;
    }
    page_play(samples_.data(), static_cast<int>(samples_.size()));
  }

  // Hands the page's input events to the keyboard and the mouse driver; true when any came.
  bool take_events() {
    if (page_pending == 0) return false;
    page_pending = 0;
    bool any = false;
    int ints[4];
    char text[64];
    for (;;) {
      // Keys wait in the page while the keyboard buffer is full: the page's frames can bring
      // a burst of them at once, faster than any typist.
      const bool room = keyboard_pending() < kKeyboardBufferSize;
      const int kind = page_take_event(ints, text, sizeof text, room ? 1 : 0);
      if (kind == kNone) {
        if (!room) page_pending = 1;  // look again at the next poll
        return any;
      }
      any = true;
      switch (kind) {
        case kKey:
          key(text, ints[0]);
          if (waiting_for_key_ && keyboard_pending() > 0) {
            waiting_for_key_ = false;
            page_event("key-taken");
          }
          break;
        case kPointer: pointer(ints[0], ints[1], ints[2], ints[3]); break;
        case kButton: mouse_host_button(ints[0], ints[1] != 0); break;
        case kLineSpeed:
          if (line_speed_hook) line_speed_hook(static_cast<uint32_t>(ints[0]));
          break;
        default: break;
      }
    }
  }

  // A key press: text holds the key's code, a tab, and the character it types (if any).
  static void key(const char* text, int page_mods) {
    const std::string s(text);
    const size_t tab = s.find('\t');
    const std::string code = s.substr(0, tab), typed = tab == std::string::npos ? "" : s.substr(tab + 1);
    KeyPress press;
    press.shift = shift_state(page_mods);
    if (key_of_code(code, typed, &press)) keyboard_key_down(press);
    if (!typed.empty()) keyboard_text(typed);
  }

  // The pointer is at (px, py) in the pixels of a canvas of cw x ch showing the 4:3 picture.
  static void pointer(int px, int py, int cw, int ch) {
    const Display& d = display();
    int x, y;
    picture_point(picture_rect_in(cw, ch), px, py, d.width, d.height, &x, &y);
    mouse_host_move(x, y);
  }

  // Wall-clock origin of the page's clock (ms), and what it has been moved on by (cycles).
  double origin_ms_ = 0;
  int64_t credit_ = 0;
  // The machine time the program may run to before asking the page again.
  uint64_t limit_ = 0;
  // The drawing count at the last idle poll (a change means the program is at work), the idle
  // polls since it last changed, and the end of the poll under way if it is free (else 0).
  uint64_t seen_drawing_ = 0;
  int idle_polls_ = 0;
  uint64_t free_poll_end_ = 0;
  // Pumps counted, to read the wall clock only every so often while busy.
  uint64_t pumps_ = 0;
  // When control last went to the browser (ms).
  double last_handover_ms_ = 0;
  // Whether the program waits for a key, as last told to the page.
  bool waiting_for_key_ = false;
  // Whether the first sound has been let through to the page.
  bool sound_cleared_ = false;
  // The progress last sent to the page (bytes).
  uint32_t sent_progress_ = ~0u;
  // The display and cursor generations last sent to the page.
  uint64_t shown_generation_ = ~0ull, shown_cursor_ = ~0ull;
  // Scratch: the composed picture, what the monitor shows (RGBA), the visual page alone
  // (RGBA), the sound to send.
  std::vector<uint32_t> composed_;
  std::vector<uint8_t> shown_, picture_;
  std::vector<int16_t> samples_;
};

// The back end in use when it is the web one (host() gives it as a HostBackend).
WebBackend* current = nullptr;

WebBackend::~WebBackend() {
  if (current == this) current = nullptr;
}

}  // namespace

std::unique_ptr<HostBackend> make_web_backend() {
  auto b = std::make_unique<WebBackend>();
  current = b.get();
  return b;
}

void web_set_line_speed_hook(void (*hook)(uint32_t)) { line_speed_hook = hook; }

void web_set_progress_hook(uint32_t (*hook)()) { progress_hook = hook; }

void web_tell_page(const char* event) {
  if (current) current->tell(event);
  else page_event(event);
}

// The page plays the memory capture the back end streams to it: there is no sound device here.
HostAudioDevice host_audio_open(uint32_t, int, AudioFill) { return HostAudioDevice{}; }
void host_audio_run(bool) {}
void host_audio_close() {}

// A page has no threads (it runs in virtual time only): the clock's standby is never used.
bool host_standby_begin() { return false; }
void host_standby_arm_at(std::chrono::steady_clock::time_point) {}
void host_standby_arm_now() {}
void host_standby_disarm() {}
void host_standby_wait() {}
void host_standby_end() {}
void host_clock_thread_setup() {}

}  // namespace pc
