// The input, settings and query commands.
#include "voq/input_cmds.h"

#include <cstring>

#include "platform/machine/dos.h"
#include "platform/graphics/graphics.h"
#include "sound/player.h"
#include "voq/commands.h"
#include "voq/loops.h"
#include "voq/markers.h"
#include "voq/reader.h"
#include "voq/state.h"
#include "voq/trace.h"

namespace voqbrush {

// Puts the flow-control characters and counts back as they are at start (XON 17, XOFF 19,
// once each).
static void default_flow_chars() {
  // The defaults come from a freshly constructed voq_input, so they are stated only there. The
  // mode itself, x_on, is left as it was.
  constexpr voq_input start{};
  voq_input& in = voq.input;
  in.x_on_char = start.x_on_char;
  in.x_times = start.x_times;
  in.x_off_char = start.x_off_char;
  in.x_times_x = start.x_times_x;
}

// Dropping the flag first makes collected input go out once. Characters sit from index 1 to
// mem_key_ct, the layout that cmd_input and choose_zone fill; a requested carriage return is sent
// even after an empty input.
void send_typed_input() {
  voq_input& in = voq.input;
  if (!in.mem_key_flg) return;
  in.mem_key_flg = 0;
  for (int i = 1; i <= in.mem_key_ct; ++i) voq_putchar(in.mem_key[i]);
  if (in.mem_key_cr) voq_putchar('\r');
}

// ---- '<'

// Chooses a click zone with the cursor keys; the choice's string goes to mem_key.
static void choose_zone() {
  voq_input& in = voq.input;
  for (;;) {
    // In XOR mode a second drawing at the same place restores the pixels, so the marker can move
    // without harming the picture.
    pc::setwritemode(1);
    int16_t x = 318, y = 98;
    poly_marker(x, y);
    for (;;) {
      int16_t key = vq_arrows();
      if (key == 5) break;
      int16_t nx = x, ny = y;
      // Moves stop at the screen edge: on a 640-wide screen with step 15, x = 633 goes to 639, not
      // 648, and the next step left gives 624.
      if (key == 1) ny = static_cast<int16_t>(y - in.pc_step_y < 0 ? 0 : y - in.pc_step_y);
      if (key == 2) ny = static_cast<int16_t>(y + in.pc_step_y > pc::getmaxy() ? pc::getmaxy() : y + in.pc_step_y);
      if (key == 3) nx = static_cast<int16_t>(x + in.pc_step_x > pc::getmaxx() ? pc::getmaxx() : x + in.pc_step_x);
      if (key == 4) nx = static_cast<int16_t>(x - in.pc_step_x < 0 ? 0 : x - in.pc_step_x);
      // At an edge, or with no key waiting, nothing is redrawn, so the marker does not flicker.
      if (nx != x || ny != y) {
        poly_marker(x, y);  // XOR again: erased
        x = nx;
        y = ny;
        poly_marker(x, y);
      }
    }
    // Further Enter keys are dropped; so is the first other key, as vq_arrows reads it.
    while (vq_arrows() == 5) {
    }
    poly_marker(x, y);
    pc::setwritemode(voq.drawing.write_mode);
    int chosen = -1;
    // Borders belong to the zone, and the lowest-numbered match wins where zones overlap. A zone
    // cleared to -1 cannot match, since x and y stay at 0 or above.
    for (int z = 0; z < kZones; ++z) {
      if (in.zone[z][0] <= x && x <= in.zone[z][2] && in.zone[z][1] <= y && y <= in.zone[z][3]) {
        chosen = z;
        break;
      }
    }
    // On a miss, loopback rings the bell and starts over from (318, 98); otherwise the last zone's
    // string is the answer.
    if (chosen < 0) {
      if (in.zone_loopback) {
        voq_putchar(7);
        continue;
      }
      chosen = kZones - 1;
    }
    int len = in.zone_cmds[chosen][0];
    if (len > kZoneCmdMax) len = kZoneCmdMax;
    std::memcpy(in.mem_key + 1, in.zone_cmds[chosen] + 1, len);
    in.mem_key_ct = static_cast<int16_t>(len);
    return;
  }
}

// Collects input in mem_key for do_graphics to send when the group ends, so a later '<' in the
// same group replaces what an earlier one collected.
void cmd_input(gr_group&) {
  voq_input& in = voq.input;
  int16_t cr = value(0), mode = value(0), echo = value(0);
  in.mem_key_cr = static_cast<uint8_t>(cr);
  in.mem_key_flg = 1;
  in.mem_key_ct = 0;
  // Echo 2 shows the keys but sends nothing; echo 3 neither shows nor sends them.
  if (echo == 2) {
    in.mem_key_flg = 0;
  } else if (echo == 3) {
    echo = 0;
    in.mem_key_flg = 0;
  }
  // Mode 2 picks one zone, other positive modes read keys until Enter, and zero or less takes a
  // single key. Enter is not stored; mem_key_cr alone decides whether a return is sent.
  do {
    if (mode != 2) {
      // An extended key comes as two keys, 0 and its scan code; the scan code is taken like
      // any other key.
      int k = pc::getch();
      if (k == 127 || k == 8) {
        if (in.mem_key_ct > 0) --in.mem_key_ct;
      } else if (k >= 32 && k <= 126) {
        if (in.mem_key_ct < 129) in.mem_key[++in.mem_key_ct] = static_cast<uint8_t>(k);
        if (echo) voq_putchar(static_cast<uint8_t>(k));
      }
      if ((echo && k == 127) || k == 8) {
        voq_putchar(' ');
        voq_putchar(8);
      }
      if (k == 13) mode = 0;
    } else {
      choose_zone();
      mode = 0;
    }
  } while (mode > 0);
}

// ---- 'X'

static void scatter() {
  pc::setcolor(voq.drawing.C_color[0]);
  pc::randomize();
  int16_t x = value(1), y = value(2), width = value(1), height = value(2), count = value(0);
  for (int i = 0; i < count; ++i) {
    int32_t k1 = pc::rand() & 0x7FFF;
    int32_t k2 = pc::rand() & 0x7FFF;
    // The 15-bit random number scales to 0..width-1: for width 100, 16384 gives 50 and 32767 gives
    // 99. The 32-bit product cannot overflow, as both factors fit in 16 bits.
    int32_t dx = width * k1 / 32768;
    int32_t dy = height * k2 / 32768;
    int16_t px = static_cast<int16_t>(x + dx), py = static_cast<int16_t>(y + dy);
    plot_point(px, py);
  }
}

static void user_pattern() {
  int16_t pattern = value(0), mode = value(0);
  if (pattern < 12 || pattern > 23) pattern = 12;
  if (mode < 0 || mode > 1) mode = 0;
  auto& rows = voq.drawing.user_fill_pat[pattern - 12];
  // Only mode 1 reads eight more numbers, one per pattern row; mode 0 restores the original rows
  // and reads nothing further.
  if (mode == 1) {
    for (int r = 0; r < 8; ++r) rows[r] = static_cast<unsigned char>(value(0));
  } else {
    rows = org_fill_pat[pattern - 12];
  }
}

static void random_range() {
  voq_reader& r = voq.reader;
  pc::randomize();
  int16_t low = value(0), high = value(0);
  r.rnd_f = low;
  r.rnd_t = high;
  if (r.rnd_f < 0) r.rnd_f = 0;
  // Reversed bounds become a range just above the lower one: 5 and 3 give 5 and 6. Equal bounds
  // are kept.
  if (r.rnd_t < r.rnd_f) r.rnd_t = static_cast<int16_t>(r.rnd_f + 1);
}

static void text_scale() {
  int16_t f[4];
  for (auto& x : f) {
    x = value(0);
    if (x < 1 || x > 4) x = 1;
  }
  // The factors are multiplier and divisor for the width, then for the height: 3, 2, 1, 1 draws
  // text one and a half times as wide. The 1..4 limit also keeps the divisors from being zero.
  pc::setusercharsize(f[0], f[1], f[2], f[3]);
}

static void click_zone() {
  voq_input& in = voq.input;
  int16_t z = value(0);
  // The codes 9997 to 9999 take no further parameters. Clearing the rectangles keeps the zones'
  // strings, so the last one can still answer a miss in choose_zone.
  if (z == 9999) {
    for (auto& r : in.zone)
      for (auto& c : r) c = -1;
    return;
  }
  if (z == 9998) {
    in.zone_loopback = 1;
    return;
  }
  if (z == 9997) {
    in.zone_loopback = 0;
    return;
  }
  if (z > kZones - 1) z = kZones - 1;
  int16_t rect[4];
  rect[0] = value(1);
  rect[1] = value(2);
  rect[2] = value(1);
  rect[3] = value(2);
  int16_t len = value(0);
  if (len > kZoneCmdMax) len = kZoneCmdMax;
  if (len < 1) len = 1;
  uint8_t bytes[kZoneCmdMax];
  for (int i = 0; i < len; ++i) bytes[i] = static_cast<uint8_t>(get_char());
  get_char();  // the command's terminator
  // A negative zone number reads its definition as usual and stores it nowhere.
  if (z < 0) return;
  std::memcpy(in.zone[z], rect, sizeof rect);
  in.zone_cmds[z][0] = static_cast<uint8_t>(len);
  std::memcpy(in.zone_cmds[z] + 1, bytes, len);
}

static void flow_control() {
  voq_input& in = voq.input;
  int16_t mode = value(0);
  // Inside a loop the mode is read but replaced by 1, so no character or count is read after it.
  if (voq.loops.lp_flg) mode = 1;
  in.x_on = mode;
  if (mode == 2) {
    in.x_on_char = static_cast<uint8_t>(value(0));
    in.x_times = value(0);
  } else if (mode == 3) {
    in.x_off_char = static_cast<uint8_t>(value(0));
    in.x_times_x = value(0);
  } else if (mode > 3) {
    default_flow_chars();
  }
}

// A step of at least 1 keeps the zone cursor movable: 0 becomes 1, 40 becomes 15.
static int16_t clamp_step(int16_t s) { return s < 1 ? 1 : s > 15 ? 15 : s; }

static void cursor_steps() {
  int16_t sx = value(1), sy = value(2);
  voq.input.pc_step_x = clamp_step(sx);
  voq.input.pc_step_y = clamp_step(sy);
}

static void palette_cycle() {
  int16_t from = value(0), to = value(0), cycles = value(0), pause = value(0);
  // Four ones save the palette for a later call with cycles 0 to restore. As from equals to,
  // nothing is rotated in this call.
  if (from == 1 && to == 1 && cycles == 1 && pause == 1) {
    pc::palettetype pal;
    pc::getpalette(&pal);
    for (int i = 0; i < 16; ++i) voq.input.previous_palette[i] = pal.colors[i];
  }
  if (from < 0 || from > 15) from = 15;
  if (to < 0 || to > 15) to = 15;
  standard_clock_on();
  if (cycles != 0 && from != to) {
    pc::palettetype pal;
    pc::getpalette(&pal);
    int colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = pal.colors[i];
    // There is one step more than cycles says: with colours 1 to 4 and cycles 3, four steps bring
    // the palette back to where it began.
    for (int c = 0; c < cycles + 1; ++c) {
      // The order of the bounds sets the direction. Entries 1..3 holding a, b, c become c, a, b
      // for 1 to 3, and b, c, a for 3 to 1.
      if (from < to) {
        int last = colours[to];
        for (int e = to; e > from; --e) colours[e] = colours[e - 1];
        colours[from] = last;
        for (int e = from; e <= to; ++e) pc::setpalette(e, colours[e]);
      } else {
        int last = colours[to];
        for (int e = to; e < from; ++e) colours[e] = colours[e + 1];
        colours[from] = last;
        for (int e = to; e <= from; ++e) pc::setpalette(e, colours[e]);
      }
      // The delay takes a 16-bit unsigned count, as the standard library's did.
      pc::delay(static_cast<uint16_t>(pause));
      // A key ends the cycling after the current step and is consumed; the palette stays as
      // rotated.
      if (pc::kbhit()) {
        pc::getch();
        break;
      }
    }
  }
  if (cycles == 0) {
    for (int i = 0; i < 16; ++i) pc::setpalette(i, voq.input.previous_palette[i]);
  }
  standard_clock_off();
}

void cmd_X(gr_group&) {
  switch (value(0)) {
    case 0: scatter(); break;
    case 1: user_pattern(); break;
    case 2: random_range(); break;
    case 3: text_scale(); break;
    case 4: click_zone(); break;
    case 5: flow_control(); break;
    case 6: cursor_steps(); break;
    // A nonzero value makes do_graphics hold each later command for the player's next step while
    // music runs.
    case 7: voq.input.ad_sync = value(0); break;
    case 8: palette_cycle(); break;
    default: break;
  }
}

// ---- '?'

void cmd_query(gr_group&) {
  switch (value(0)) {
    case 0:
      for (const char* s = "1.02"; *s; ++s) voq_putchar(static_cast<uint8_t>(*s));
      break;
    case 1:
      voq_putchar(static_cast<uint8_t>('0' + voq.screen.VOQ_rez));
      voq_putchar(':');
      break;
    case 2:
      voq_putchar(static_cast<uint8_t>('0' + midi_mem));
      voq_putchar(':');
      break;
    default:
      break;
  }
}

}  // namespace voqbrush
