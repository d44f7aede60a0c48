// The loop command: set-up and the list substitution that `value` uses while a loop runs.
#include "voq/loops.h"

#include <cstring>

#include "platform/machine/dos.h"
#include "voq/reader.h"

namespace voqbrush {


// True for a list entry that refers to the loop variable.
static bool is_loop_ref(int16_t e) { return e == kMarkX || e == kMarkY || (e >= -29999 && e <= -1); }

static bool is_stop_key(int k) { return k == 3 || k == 24; }  // Ctrl-C, Ctrl-X

// Size of the interpreter's gang list (the size of `text`).
constexpr size_t kGangListSize = sizeof voq.reader.text;

static int16_t wrap16(int v) { return static_cast<int16_t>(v); }

void loop_setup(uint8_t& is_gang, char* chain_gang) {
  voq_loops& loop = voq.loops;
  loop.lp_flg = 0;
  loop.lp1 = value(0);
  loop.lp2 = value(0);
  loop.lp3 = value(0);
  loop.lp4 = value(0);
  if (loop.lp1 > loop.lp2) loop.lp3 = wrap16(-loop.lp3);
  if (loop.lp3 == 0) loop.lp3 = 1;
  uint8_t letter = static_cast<uint8_t>(get_char());
  is_gang = letter;
  loop.lp_com = letter;
  if (letter == '>') {
    get_text();
    // Only the letters are taken; the rest stays zero, so an index past them is no command.
    std::strncpy(chain_gang, voq.reader.text, kGangListSize);
  }
  loop.lp_type = static_cast<uint8_t>(get_char());
  int16_t count = value(0);
  if (count < 1) count = 1;
  if (count > kLoopMaxParams) count = kLoopMaxParams;
  loop.lp_num_prams = count;
  loop.lp5 = loop.lp1;
  loop.r_lp = 1;
  for (int i = 0; i < loop.lp_num_prams; ++i) {
    if (pc::kbhit() && is_stop_key(pc::getch())) {
      // The remaining entries stay in the stream and are read as what follows the command.
      for (int j = i; j < loop.lp_num_prams; ++j) loop.lp_effect[j] = 0;
      break;
    }
    loop.lp_effect[i] = value(0);
  }
  loop.lp_eff_ct = 0;
  loop.lp_1st = 0;
  loop.lp_2nd = 0;
  loop.lp_no_prams = 1;
  loop.r_lp = 0;
  loop.lp_flg = 1;
  for (int i = 0; i < loop.lp_num_prams; ++i) {
    if (is_loop_ref(loop.lp_effect[i])) loop.lp_no_prams = 0;
  }
}

// Waits up to `ticks` clock ticks, or until a key is waiting.
static void loop_pause(int16_t ticks) {
  if (ticks <= 0) return;
  long start = pc::biostime_ticks();
  for (;;) {
    if (pc::kbhit()) return;
    long now = pc::biostime_ticks();
    if (now - start >= ticks || now < start) return;  // now < start: the count passed midnight
  }
}

int16_t loop_value() {
  voq_loops& loop = voq.loops;
  if (loop.lp_eff_ct == 0) {
    loop.lp_x = 0;
    loop_pause(loop.lp4);
  }
  int16_t e = loop.lp_effect[loop.lp_eff_ct];
  int result = (e == kMarkX || e == kMarkY) ? 0 : e;
  if (is_loop_ref(e)) {
    ++loop.lp_x;
    if (loop.lp_2nd == 0) loop.lp_was = loop.lp1;
    if (loop.lp_x == 1 && loop.lp_1st != 0) {
      loop.lp1 = wrap16(loop.lp1 + loop.lp3);
      ++loop.lp_2nd;
      if (loop.lp_type == '|') {
        if (loop.lp_2nd == 1) loop.lp1 = loop.lp_was;
        else if (loop.lp_2nd == 2) loop.lp_2nd = 0;
      }
    }
    if (e == kMarkX || e == kMarkY) result = loop.lp1;
    loop.lp_1st = wrap16(loop.lp_1st + 1);
    if (e == kMarkY) {
      if (loop.lp5 < loop.lp2) result = loop.lp2 - loop.lp1;
      else if (loop.lp5 > loop.lp2) result = loop.lp5 - loop.lp1;
      else result = 0;
    }
    // Decoding also applies to what x and y gave: a negative loop variable or distance is
    // taken as a reference, as the original does.
    result = static_cast<int16_t>(result);
    if (result >= -9999 && result <= -1) result = -result + loop.lp1;
    else if (result >= -19999 && result <= -10000) result = loop.lp1 - (-result - 10000);
    else if (result >= -29999 && result <= -20000) result = (-result - 20000) - loop.lp1;
  }
  if (pc::kbhit() && is_stop_key(pc::getch())) loop.lp_flg = 0;
  if (loop.lp_no_prams == 1 && loop.lp_eff_ct == 0) loop.lp1 = wrap16(loop.lp1 + loop.lp3);
  if (loop.lp_eff_ct == loop.lp_num_prams - 1) {
    const bool reached = loop.lp3 > 0 ? loop.lp1 >= loop.lp2 : loop.lp3 < 0 && loop.lp1 <= loop.lp2;
    if (reached) loop.lp_flg = 0;
  }
  if (loop.lp_type != '@' && loop.lp_flg == 0 && loop.lp_com == 'W') loop.lp_type = 'Z';
  if (++loop.lp_eff_ct >= loop.lp_num_prams) loop.lp_eff_ct = 0;
  return static_cast<int16_t>(result);
}

}  // namespace voqbrush
