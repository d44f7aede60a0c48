// The state of the command language, in one structure by part: the reader, the loops, the
// drawing settings, the input settings and the screen. The interpreter and the editor share it
// (the editor's dialogs change the same drawing settings the commands change). Every field
// starts at its start-up value, so a fresh voq_state is the language as start-up leaves it.
#pragma once
#include <array>
#include <cstdint>

namespace voqbrush {

// Longest parameter list of a loop.
constexpr int kLoopMaxParams = 2048;
// Number of click zones, and the longest command string of a zone.
constexpr int kZones = 48;
constexpr int kZoneCmdMax = 80;
// Size of the image buffer of the screen-copy command.
constexpr unsigned kBlitBuffSize = 65535;

// The twelve user fill patterns 12..23, 8 rows each, top row first, most significant bit
// leftmost.
using fill_patterns = std::array<std::array<unsigned char, 8>, 12>;

// The user fill patterns as they are at start.
inline constexpr fill_patterns org_fill_pat = {{
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},  // 12 checkerboard of single pixels
    {0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC},  // 13 checkerboard of 2x2 blocks
    {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F},  // 14 checkerboard of 4x4 blocks
    {0x00, 0x10, 0x28, 0x44, 0x28, 0x10, 0x00, 0x00},  // 15 small diamond outline
    {0x00, 0x00, 0x38, 0x38, 0x54, 0x92, 0x00, 0x00},  // 16 small tree
    {0x00, 0x00, 0x00, 0x18, 0x18, 0x00, 0x00, 0x00},  // 17 2x2 dot
    {0x00, 0x00, 0x3C, 0x3C, 0x3C, 0x3C, 0x00, 0x00},  // 18 4x4 square
    {0x00, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x00},  // 19 6x6 square
    {0x00, 0x00, 0x22, 0x08, 0x00, 0x22, 0x1C, 0x00},  // 20 smiling face
    {0xFF, 0x7E, 0x3C, 0x18, 0x18, 0x3C, 0x7E, 0xFF},  // 21 hourglass
    {0x81, 0xC3, 0xC3, 0xE7, 0x66, 0x66, 0x7E, 0x3C},  // 22 cup
    {0x20, 0x50, 0x8C, 0x42, 0x22, 0x22, 0x1E, 0x00},  // 23 curled figure
}};

// The reading layer and the replay driver: the cursor over the command buffer and what the
// readers keep between reads.
struct voq_reader {
  // The reading cursor: the index of the last byte consumed.
  uint32_t f_ct = 0;
  // Bytes consumed in the current replay, in step with f_ct.
  uint32_t bytes_parsed = 0;
  // The replay length, taken from end_of_buffer when a replay starts.
  uint32_t file_length = 0;
  // The byte the replay driver is processing.
  uint8_t f_key = 0;
  // The text most recently read by get_text (at most 128 characters, zero-terminated); before
  // any text is read, the text a text command draws.
  char text[132] = "VOQ brush sample text @";
  // Vertical scaling mode: 2 scales by 1.75 in 640x350, 3 by 2.4 in 640x480.
  int16_t g_s = 0;
  // The random range rnd_f .. rnd_t - 1.
  int16_t rnd_f = 0, rnd_t = 199;
  // Set by every value and get_text; the loops clear it to see whether a command read anything.
  int16_t bad_cmd = 0;

  friend bool operator==(const voq_reader&, const voq_reader&) = default;
};

// The loop command '&' (see voq/loops.h).
struct voq_loops {
  // 1 while a loop runs; `value` then takes the list instead of reading the stream.
  int16_t lp_flg = 0;
  // Loop variable, end value, step, pause in clock ticks, start value.
  int16_t lp1 = 0, lp2 = 0, lp3 = 0, lp4 = 0, lp5 = 0;
  // The loop letter; in a gang loop, the letter of the current command.
  uint8_t lp_com = 0;
  // The type character ('|', '@', other); ' ' after every command, 'Z' when a loop over the
  // text command has just ended.
  uint8_t lp_type = ' ';
  // Entries in the list (1..2048).
  int16_t lp_num_prams = 1;
  // The parameter list.
  int16_t lp_effect[kLoopMaxParams] = {};
  // Index of the next entry; wraps to 0 after the last, which starts the next pass.
  int16_t lp_eff_ct = 0;
  // Loop references met in this pass, and since the loop started.
  int16_t lp_x = 0, lp_1st = 0;
  // Advances counted for the '|' type, and the loop variable before the advance.
  int16_t lp_2nd = 0, lp_was = 0;
  // 1 if no entry is a loop reference.
  int16_t lp_no_prams = 1;
  // 1 while a loop's list is read, so that 'r' stays a marker.
  int16_t r_lp = 0;

  friend bool operator==(const voq_loops&, const voq_loops&) = default;
};

// The drawing settings the commands and the editor's dialogs change.
struct voq_drawing {
  // Colours: [0] points and markers, [1] lines, outlines and fill borders, [2] fills, [3] text.
  int16_t C_color[4] = {15, 15, 15, 15};
  // [0] marker kind 0..7 (0 single pixel), [1] marker size factor 1..8.
  uint8_t p_marker[2] = {0, 1};
  // Fill pattern 0..23: 0..11 the library's styles, 12..23 the user patterns.
  int16_t fill_pattern_num = 1;
  // 0: closed shapes are filled; nonzero: outlines only.
  int16_t hollow = 0;
  // 0 replace, 1 XOR.
  int16_t write_mode = 0;
  // The user fill patterns in use (last: 'I' puts the settings above back and keeps these).
  fill_patterns user_fill_pat = org_fill_pat;

  friend bool operator==(const voq_drawing&, const voq_drawing&) = default;
};

// Input, click zones and the other settings of the input and settings commands ('<', 'X').
struct voq_input {
  // Collected input characters in entries 1..129.
  uint8_t mem_key[130] = {};
  // Characters in mem_key.
  int16_t mem_key_ct = 0;
  // 1 when the collected input is written out at the end of the group.
  uint8_t mem_key_flg = 0;
  // Nonzero: a CR follows the written input.
  uint8_t mem_key_cr = 0;
  // Click zones x1, y1, x2, y2 (a point is in when x1 <= x <= x2 and y1 <= y <= y2).
  int16_t zone[kZones][4] = {};
  // Each zone's command string: byte 0 the length, then the bytes.
  uint8_t zone_cmds[kZones][kZoneCmdMax + 1] = {};
  // Nonzero: a choice outside every zone beeps and starts again.
  int16_t zone_loopback = 0;
  // Pixels per cursor key in zone choice (1..15).
  int16_t pc_step_x = 12, pc_step_y = 6;
  // Nonzero: every command waits for the music player's next step.
  int16_t ad_sync = 0;
  // Flow-control settings: stored, used nowhere else.
  int16_t x_on = 1;
  uint8_t x_on_char = 17;
  int16_t x_times = 1;
  uint8_t x_off_char = 19;
  int16_t x_times_x = 1;
  // Palette saved for palette cycling.
  int16_t previous_palette[16] = {};

  friend bool operator==(const voq_input&, const voq_input&) = default;
};

// The display as start-up sets it up and the screen commands ('I', 'R', 'G') change it.
struct voq_screen {
  // The graphics driver in the library's numbering: 3 EGA, 9 VGA (found at start-up).
  int16_t graphdriver = 0;
  // Resolution code: 1 = 640x200 (4 pages), 2 = 640x350 (2 pages), 3 = 640x480 (1 page).
  uint8_t VOQ_rez = 2;
  // The image buffer of the screen-copy command (kBlitBuffSize bytes), set at start-up.
  unsigned char* blitbuff = nullptr;
  // True once an image has been captured into blitbuff; before that 'G' 2 draws nothing.
  bool blit_holds_image = false;

  friend bool operator==(const voq_screen&, const voq_screen&) = default;
};

// The whole state, a part a member.
struct voq_state {
  voq_reader reader;
  voq_loops loops;
  voq_drawing drawing;
  voq_input input;
  voq_screen screen;

  friend bool operator==(const voq_state&, const voq_state&) = default;
};

// The language's state.
extern voq_state voq;

// Puts the language back to its start-up state in one assignment: every part as a fresh
// voq_state has it, except what start-up found and set up for the display (the driver, the
// resolution code of the mode the display is in, the image buffer), which stays with the
// display. The captured image is forgotten. Start-up calls it first, and every replay of the
// editor starts from it; the library's own settings (text style, line style, palette) are
// not the language's and are not touched.
void voq_reset_state();

}  // namespace voqbrush
