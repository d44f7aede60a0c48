// DO_F_GR: the dispatch loop of the interpreter.
#include "voq/interp.h"

#include <array>

#include "platform/machine/machine.h"
#include "sound/player.h"
#include "voq/commands.h"
#include "voq/input_cmds.h"
#include "voq/loops.h"
#include "voq/reader.h"
#include "voq/trace.h"

namespace voqbrush {

namespace {

struct command_entry {
  uint8_t letter;
  voq_handler run;
};

// Every command letter and its function; one line per command.
constexpr command_entry kCommands[] = {
    {'C', cmd_C}, {'L', cmd_L}, {'D', cmd_D}, {'d', cmd_d}, {'S', cmd_S}, {'P', cmd_P},
    {'s', cmd_s}, {'g', cmd_g}, {'M', cmd_M}, {'A', cmd_A}, {'E', cmd_E}, {'m', cmd_m},
    {'W', cmd_W}, {'T', cmd_T}, {'H', cmd_H}, {'F', cmd_F}, {'Z', cmd_Z}, {'B', cmd_B},
    {'K', cmd_K}, {'O', cmd_O}, {'J', cmd_J}, {'Q', cmd_Q}, {'V', cmd_V}, {'Y', cmd_Y},
    {'p', cmd_p}, {'t', cmd_t}, {'b', cmd_b},
    {'<', cmd_input}, {'X', cmd_X}, {'?', cmd_query},
    {'n', cmd_n}, {'N', cmd_N},
    {'I', cmd_I}, {'R', cmd_R}, {'G', cmd_G},
};

constexpr std::array<voq_handler, 256> make_dispatch() {
  std::array<voq_handler, 256> table{};
  for (const auto& c : kCommands) table[c.letter] = c.run;
  return table;
}

// The command of each byte value, or null.
constexpr std::array<voq_handler, 256> kDispatch = make_dispatch();

}  // namespace

// Lets a little machine time pass while the interpreter waits for the music player.
static void wait_for_player() { pc::machine_wait_cycles(pc::kPitHz / 10000); }

void do_graphics() {
  gr_group group;
  group.active_page = 0;
  group.visual_page = 0;
  group.memory_page = 1;
  group.is_gang = 'X';
  // chain_gang is filled (and zero-padded) by a gang loop's set-up before it is read.
  uint8_t chain;
  do {
    uint8_t key = static_cast<uint8_t>(next_byte());
    chain = static_cast<uint8_t>(next_byte());
    if (key == 0 || chain == 0) continue;  // the end of the stream or a zero byte
    // Music sync: each command starts at the player's next step that plays something.
    int32_t remembered = num_ct;
    if (msRunning && voq.input.ad_sync) {
      while (num_ct == remembered && msRunning) wait_for_player();
    }
    if (key == '&') {
      loop_setup(group.is_gang, group.chain_gang);
      if (voq_trace) voq_trace->command('&');
      key = voq.loops.lp_com;
    }
    do {
      voq.reader.bad_cmd = 0;
      if (group.is_gang == '>') {
        int16_t index = value(0);
        if (index > 127 || index < 0) index = 0;
        // An index past the gang text's end selects its zero fill: no command.
        key = static_cast<uint8_t>(group.chain_gang[index]);
        voq.loops.lp_com = key;
      }
      if (voq_handler run = kDispatch[key]) run(group);
      if (voq_trace) voq_trace->command(key);
    } while (voq.loops.lp_flg == 1 && voq.reader.bad_cmd != 0);
    voq.loops.lp_type = ' ';
    group.is_gang = 'X';
  } while (chain == '>');
  voq.loops.lp_flg = 0;
  send_typed_input();
}

}  // namespace voqbrush
