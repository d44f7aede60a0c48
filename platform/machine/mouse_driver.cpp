// The INT 33h mouse driver of the emulated PC: functions 0-16 and 19 of the published set,
// fed by host pointer events; positions are pixels of the current mode.
#include "platform/machine/mouse_driver.h"

#include <algorithm>
#include <cstring>

#include "platform/graphics/display.h"
#include "platform/host/host.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_parts.h"
#include "platform/machine/ports.h"

namespace pc {

namespace {

// Press or release bookkeeping of one button.
struct ButtonLog {
  int count = 0;
  int x = 0, y = 0;
};

// The driver's whole state.
struct MouseState {
  int visibility = -1;  // the cursor is drawn only at 0
  int x = 0, y = 0;
  int min_x = 0, max_x = 639, min_y = 0, max_y = 349;
  int buttons = 0;  // bit 0 left, 1 right, 2 middle
  ButtonLog presses[3], releases[3];
  int mickey_x = 0, mickey_y = 0;              // motion counters since the last function 11
  int mickey_rem_x = 0, mickey_rem_y = 0;      // fractions of a mickey not yet counted
  int host_x = 0, host_y = 0;                  // last host pointer position
  bool host_seen = false;
  int speed_x = 8, speed_y = 16;               // mickeys per 8 pixels
  int threshold = 64;                          // mickeys per second for double speed
  int event_mask = 0;
  MouseEventHandler handler = nullptr;
  bool light_pen = true;
  bool hide_area = false;                      // function 16's area is in force
  int area_x1 = 0, area_y1 = 0, area_x2 = 0, area_y2 = 0;
  int hot_x = 0, hot_y = 0;
  uint16_t screen_mask[16];
  uint16_t cursor_mask[16];
  int text_cursor = 0, text_screen_mask = 0, text_cursor_mask = 0;
};

}  // namespace

// Whether the driver is installed (INT 33h answers).
static bool installed = false;
// The driver's state.
static MouseState m;
// Changes of the cursor's look or place, for the host.
static uint64_t cursor_generation = 0;
// A release that comes this soon after its press (a quarter of a second of machine time), before
// the program has read the buttons, is a click the program must still see.
constexpr uint64_t kClickHoldCycles = kPitHz / 4;
// Machine time at which each button last went down.
static uint64_t press_at[3] = {0, 0, 0};
// Buttons whose release came within kClickHoldCycles of their press, unread: the state still
// shows them down until the program's next read of the buttons, so that a polling program sees
// the press (bit 0 left, 1 right, 2 middle). The release is already counted.
static int held_releases = 0;
// Buttons whose press the program has not read yet.
static int unread_presses = 0;

// The default cursor: an arrow with its hot spot at the tip.
static constexpr uint16_t kArrowScreen[16] = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,
                                              0x003F, 0x001F, 0x01FF, 0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC7F};
static constexpr uint16_t kArrowCursor[16] = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
                                              0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000};

// The driver's entry in the vector table: what a program finds at INT 33h.
static void int33_vector() {}

static void changed() { ++cursor_generation; }

static bool cursor_visible() { return m.visibility == 0; }

static void release_button(int button);

// Releases held back happen now for the buttons whose press the program has read.
static void let_held_releases_go() {
  for (int b = 0; b < 3; ++b)
    if ((held_releases & ~unread_presses) & (1 << b)) release_button(b);
}

static int screen_max_x() { return display().width - 1; }
static int screen_max_y() { return display().height - 1; }

// Keeps the position inside the limits and the screen.
static void clamp_position() {
  m.x = std::clamp(m.x, std::min(m.min_x, screen_max_x()), std::min(m.max_x, screen_max_x()));
  m.y = std::clamp(m.y, std::min(m.min_y, screen_max_y()), std::min(m.max_y, screen_max_y()));
}

// Function 16: the cursor inside the area is hidden until the next show.
static void check_hide_area() {
  if (!m.hide_area) return;
  if (m.x >= m.area_x1 && m.x <= m.area_x2 && m.y >= m.area_y1 && m.y <= m.area_y2) {
    m.hide_area = false;
    --m.visibility;
    changed();
  }
}

static void driver_reset() {
  unread_presses = 0;
  let_held_releases_go();  // the hand has let go
  MouseState fresh;
  fresh.max_x = screen_max_x();
  fresh.max_y = screen_max_y();
  fresh.x = (fresh.max_x + 1) / 2;
  fresh.y = (fresh.max_y + 1) / 2;
  fresh.host_x = m.host_x;
  fresh.host_y = m.host_y;
  fresh.host_seen = m.host_seen;
  fresh.buttons = m.buttons;  // the buttons stay as the hand holds them
  std::memcpy(fresh.screen_mask, kArrowScreen, sizeof kArrowScreen);
  std::memcpy(fresh.cursor_mask, kArrowCursor, sizeof kArrowCursor);
  m = fresh;
  changed();
}

void mouse_driver_reset(bool present) {
  installed = present;
  held_releases = unread_presses = 0;
  m = MouseState{};  // no hand on the mouse yet
  driver_reset();
  setvect(0x33, present ? int33_vector : nullptr);
}

static int button_index(int bx) { return std::clamp(bx, 0, 2); }

static void set_limits(int a, int b, int& lo, int& hi) {
  lo = std::min(a, b);
  hi = std::max(a, b);
}

void int33(MouseRegs& r) {
  if (!installed) return;
  switch (r.ax) {
    case 0:
      driver_reset();
      // The pointer goes where the cursor went, as for function 4.
      host().mouse_moved_by_program(m.x, m.y);
      r.ax = -1;
      r.bx = 2;
      break;
    case 1: {
      bool was = cursor_visible();
      if (m.visibility < 0) ++m.visibility;
      if (m.visibility == 0) m.hide_area = false;
      // Showing a cursor already shown changes nothing on the screen.
      if (cursor_visible() != was) changed();
      break;
    }
    case 2: {
      bool was = cursor_visible();
      --m.visibility;
      if (cursor_visible() != was) changed();
      break;
    }
    case 3:
      let_held_releases_go();
      machine_input_poll();
      clamp_position();  // a mode with fewer lines may have come since the last move
      unread_presses = 0;
      r.bx = static_cast<int16_t>(m.buttons);
      r.cx = static_cast<int16_t>(m.x);
      r.dx = static_cast<int16_t>(m.y);
      break;
    case 4:
      m.x = r.cx;
      m.y = r.dx;
      clamp_position();
      check_hide_area();
      host().mouse_moved_by_program(m.x, m.y);
      changed();
      break;
    case 5:
    case 6: {
      let_held_releases_go();
      machine_input_poll();
      unread_presses = 0;
      ButtonLog& log = (r.ax == 5 ? m.presses : m.releases)[button_index(r.bx)];
      r.ax = static_cast<int16_t>(m.buttons);
      r.bx = static_cast<int16_t>(log.count);
      r.cx = static_cast<int16_t>(log.x);
      r.dx = static_cast<int16_t>(log.y);
      log.count = 0;
      break;
    }
    case 7:
    case 8: {
      int old_x = m.x, old_y = m.y;
      if (r.ax == 7) set_limits(r.cx, r.dx, m.min_x, m.max_x);
      else set_limits(r.cx, r.dx, m.min_y, m.max_y);
      clamp_position();
      if (m.x != old_x || m.y != old_y) changed();
      break;
    }
    case 9: {
      uint16_t screen[16], cursor[16];
      std::memcpy(screen, m.screen_mask, sizeof screen);
      std::memcpy(cursor, m.cursor_mask, sizeof cursor);
      bool same = m.hot_x == r.bx && m.hot_y == r.cx;
      m.hot_x = r.bx;
      m.hot_y = r.cx;
      if (r.es_ptr) {
        const auto* masks = static_cast<const uint16_t*>(r.es_ptr);
        std::memcpy(m.screen_mask, masks, sizeof m.screen_mask);
        std::memcpy(m.cursor_mask, masks + 16, sizeof m.cursor_mask);
      }
      same = same && !std::memcmp(screen, m.screen_mask, sizeof screen) && !std::memcmp(cursor, m.cursor_mask, sizeof cursor);
      // A program that sets the same shape on every pass changes nothing on the screen.
      if (!same) changed();
      break;
    }
    case 10:
      m.text_cursor = r.bx;
      m.text_screen_mask = r.cx;
      m.text_cursor_mask = r.dx;
      break;
    case 11:
      machine_input_poll();
      r.cx = static_cast<int16_t>(m.mickey_x);
      r.dx = static_cast<int16_t>(m.mickey_y);
      m.mickey_x = m.mickey_y = 0;
      break;
    case 12:
      m.event_mask = r.cx;
      m.handler = reinterpret_cast<MouseEventHandler>(const_cast<void*>(r.es_ptr));
      break;
    case 13: m.light_pen = true; break;
    case 14: m.light_pen = false; break;
    case 15:
      // A ratio of 0 would stop the counters dead; the driver keeps at least 1.
      m.speed_x = std::max<int>(1, r.cx);
      m.speed_y = std::max<int>(1, r.dx);
      break;
    case 16:
      m.hide_area = true;
      m.area_x1 = std::min(r.cx, r.si);
      m.area_x2 = std::max(r.cx, r.si);
      m.area_y1 = std::min(r.dx, r.di);
      m.area_y2 = std::max(r.dx, r.di);
      check_hide_area();
      break;
    case 19: m.threshold = r.dx; break;
    default: break;
  }
}

// Calls the program's event handler, as the driver does from its interrupt.
static void notify(int events) {
  if (!m.handler || !(m.event_mask & events)) return;
  bool was_enabled = save_and_disable();
  m.handler(events & m.event_mask, m.buttons, m.x, m.y, m.mickey_x, m.mickey_y);
  restore_interrupts(was_enabled);
}

void mouse_host_move(int x, int y) {
  if (!m.host_seen) {
    m.host_seen = true;
    m.host_x = x;
    m.host_y = y;
  }
  int dx = x - m.host_x, dy = y - m.host_y;
  m.host_x = x;
  m.host_y = y;
  if (!installed) return;
  // Motion counters in mickeys: speed_x mickeys for every 8 pixels.
  int nx = dx * m.speed_x + m.mickey_rem_x, ny = dy * m.speed_y + m.mickey_rem_y;
  m.mickey_x += nx / 8;
  m.mickey_y += ny / 8;
  m.mickey_rem_x = nx % 8;
  m.mickey_rem_y = ny % 8;
  int old_x = m.x, old_y = m.y;
  m.x = x;
  m.y = y;
  clamp_position();
  check_hide_area();
  host_note_activity();
  if (m.x != old_x || m.y != old_y) {
    changed();
    notify(1);
  }
}

void mouse_host_place(int x, int y) {
  m.host_seen = true;
  m.host_x = x;
  m.host_y = y;
}

static void release_button(int button) {
  held_releases &= ~(1 << button);
  m.buttons &= ~(1 << button);
}

void mouse_host_button(int button, bool down) {
  if (button < 0 || button > 2) return;
  int bit = 1 << button;
  if (held_releases & bit) release_button(button);  // the hand moves on: the held release first
  if (down == bool(m.buttons & bit)) return;
  bool hold = false;
  if (down) {
    m.buttons |= bit;
    press_at[button] = machine_cycles();
    unread_presses |= bit;
  } else if ((unread_presses & bit) && machine_cycles() - press_at[button] < kClickHoldCycles) {
    // A click between two reads (often within one pump of the host): a program that polls the
    // state would never see the button down. It is counted and told to an event handler now;
    // the state follows at the program's next read.
    hold = true;
    held_releases |= bit;
  } else {
    m.buttons &= ~bit;
  }
  host_note_activity();
  if (!installed) return;
  ButtonLog& log = (down ? m.presses : m.releases)[button];
  ++log.count;
  log.x = m.x;
  log.y = m.y;
  int shown = m.buttons;
  if (hold) m.buttons &= ~bit;  // the handler is told the state after the release
  notify(1 << (1 + button * 2 + (down ? 0 : 1)));
  m.buttons = shown;
}

MouseCursorView mouse_cursor_view() {
  MouseCursorView v;
  v.visible = installed && m.visibility == 0;
  v.x = m.x;
  v.y = m.y;
  v.hot_x = m.hot_x;
  v.hot_y = m.hot_y;
  std::memcpy(v.screen_mask, m.screen_mask, sizeof v.screen_mask);
  std::memcpy(v.cursor_mask, m.cursor_mask, sizeof v.cursor_mask);
  return v;
}

uint64_t mouse_cursor_generation() { return cursor_generation; }

}  // namespace pc

namespace pc {
bool mouse_light_pen_emulation() { return m.light_pen; }
}  // namespace pc
