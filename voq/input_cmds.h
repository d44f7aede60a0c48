// Input, settings and query commands: '<' (keyboard or click-zone input), 'X' (nine settings
// and effects), '?' (version and abilities), and the state they keep across groups.
#pragma once
#include <cstdint>

namespace voqbrush {

// Number of click zones, and the longest command string of a zone.
constexpr int kZones = 48;
constexpr int kZoneCmdMax = 80;

// Collected input characters in entries 1..129.
extern uint8_t mem_key[130];
// Characters in mem_key.
extern int16_t mem_key_ct;
// 1 when the collected input is written out at the end of the group.
extern uint8_t mem_key_flg;
// Nonzero: a CR follows the written input.
extern uint8_t mem_key_cr;
// Click zones x1, y1, x2, y2 (a point is in when x1 <= x <= x2 and y1 <= y <= y2).
extern int16_t zone[kZones][4];
// Each zone's command string: byte 0 the length, then the bytes.
extern uint8_t zone_cmds[kZones][kZoneCmdMax + 1];
// Nonzero: a choice outside every zone beeps and starts again.
extern int16_t zone_loopback;
// Pixels per cursor key in zone choice (1..15).
extern int16_t pc_step_x, pc_step_y;
// Nonzero: every command waits for the music player's next step.
extern int16_t ad_sync;
// Flow-control settings: stored, used nowhere else.
extern int16_t x_on;
extern uint8_t x_on_char;
extern int16_t x_times;
extern uint8_t x_off_char;
extern int16_t x_times_x;
// Palette saved for palette cycling.
extern int16_t previous_palette[16];

// Writes the input collected by the group's last '<' if it is to be written (end of a group).
void send_typed_input();

// Puts zones, input, steps, sync, flow control and the saved palette back to their initial
// values.
void reset_input_state();

}  // namespace voqbrush
