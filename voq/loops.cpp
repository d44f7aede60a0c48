// The loop command: set-up and the list substitution that `value` uses while a loop runs.
#include "voq/loops.h"

#include <cstring>

#include "platform/machine/dos.h"
#include "voq/reader.h"

namespace voqbrush {

int16_t lp_flg = 0;
int16_t lp1 = 0, lp2 = 0, lp3 = 0, lp4 = 0, lp5 = 0;
uint8_t lp_com = 0;
uint8_t lp_type = ' ';
int16_t lp_num_prams = 1;
int16_t lp_effect[kLoopMaxParams];
int16_t lp_eff_ct = 0;
int16_t lp_x = 0, lp_1st = 0;
int16_t lp_2nd = 0, lp_was = 0;
int16_t lp_no_prams = 1;

void reset_loop_state() {
  lp_flg = 0;
  lp1 = lp2 = lp3 = lp4 = lp5 = 0;
  lp_com = 0;
  lp_type = ' ';
  lp_num_prams = 1;
  std::memset(lp_effect, 0, sizeof lp_effect);
  lp_eff_ct = 0;
  lp_x = lp_1st = lp_2nd = lp_was = 0;
  lp_no_prams = 1;
}

// True for a list entry that refers to the loop variable.
static bool is_loop_ref(int16_t e) { return e == kMarkX || e == kMarkY || (e >= -29999 && e <= -1); }

static bool is_stop_key(int k) { return k == 3 || k == 24; }  // Ctrl-C, Ctrl-X

// Size of the interpreter's gang list (the size of `text`).
constexpr size_t kGangListSize = sizeof text;

static int16_t wrap16(int v) { return static_cast<int16_t>(v); }

void loop_setup(uint8_t& is_gang, char* chain_gang) {
  lp_flg = 0;
  lp1 = value(0);
  lp2 = value(0);
  lp3 = value(0);
  lp4 = value(0);
  if (lp1 > lp2) lp3 = wrap16(-lp3);
  if (lp3 == 0) lp3 = 1;
  uint8_t letter = static_cast<uint8_t>(get_char());
  is_gang = letter;
  lp_com = letter;
  if (letter == '>') {
    get_text();
    // Only the letters are taken; the rest stays zero, so an index past them is no command.
    std::strncpy(chain_gang, text, kGangListSize);
  }
  lp_type = static_cast<uint8_t>(get_char());
  int16_t count = value(0);
  if (count < 1) count = 1;
  if (count > kLoopMaxParams) count = kLoopMaxParams;
  lp_num_prams = count;
  lp5 = lp1;
  r_lp = 1;
  for (int i = 0; i < lp_num_prams; ++i) {
    if (pc::kbhit() && is_stop_key(pc::getch())) {
      // The remaining entries stay in the stream and are read as what follows the command.
      for (int j = i; j < lp_num_prams; ++j) lp_effect[j] = 0;
      break;
    }
    lp_effect[i] = value(0);
  }
  lp_eff_ct = 0;
  lp_1st = 0;
  lp_2nd = 0;
  lp_no_prams = 1;
  r_lp = 0;
  lp_flg = 1;
  for (int i = 0; i < lp_num_prams; ++i) {
    if (is_loop_ref(lp_effect[i])) lp_no_prams = 0;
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
  if (lp_eff_ct == 0) {
    lp_x = 0;
    loop_pause(lp4);
  }
  int16_t e = lp_effect[lp_eff_ct];
  int result = (e == kMarkX || e == kMarkY) ? 0 : e;
  if (is_loop_ref(e)) {
    ++lp_x;
    if (lp_2nd == 0) lp_was = lp1;
    if (lp_x == 1 && lp_1st != 0) {
      lp1 = wrap16(lp1 + lp3);
      ++lp_2nd;
      if (lp_type == '|') {
        if (lp_2nd == 1) lp1 = lp_was;
        else if (lp_2nd == 2) lp_2nd = 0;
      }
    }
    if (e == kMarkX || e == kMarkY) result = lp1;
    lp_1st = wrap16(lp_1st + 1);
    if (e == kMarkY) {
      if (lp5 < lp2) result = lp2 - lp1;
      else if (lp5 > lp2) result = lp5 - lp1;
      else result = 0;
    }
    // Decoding also applies to what x and y gave: a negative loop variable or distance is
    // taken as a reference, as the original does.
    result = static_cast<int16_t>(result);
    if (result >= -9999 && result <= -1) result = -result + lp1;
    else if (result >= -19999 && result <= -10000) result = lp1 - (-result - 10000);
    else if (result >= -29999 && result <= -20000) result = (-result - 20000) - lp1;
  }
  if (pc::kbhit() && is_stop_key(pc::getch())) lp_flg = 0;
  if (lp_no_prams == 1 && lp_eff_ct == 0) lp1 = wrap16(lp1 + lp3);
  if (lp_eff_ct == lp_num_prams - 1) {
    if ((lp3 > 0 && lp1 >= lp2) || (lp3 < 0 && lp1 <= lp2)) lp_flg = 0;
  }
  if (lp_type != '@' && lp_flg == 0 && lp_com == 'W') lp_type = 'Z';
  if (++lp_eff_ct >= lp_num_prams) lp_eff_ct = 0;
  return static_cast<int16_t>(result);
}

}  // namespace voqbrush
