// The shared display, drawing and sound-presence state.
#include "voq/draw_state.h"

namespace voqbrush {

// Defines the shared display and drawing globals; reset_draw_state restores only the drawing ones
// and leaves the driver, resolution, image buffer and sound card as they are.
int16_t graphdriver = 0;
uint8_t VOQ_rez = 2;
unsigned char* blitbuff = nullptr;
int16_t snd_card = 0;

int16_t C_color[4] = {15, 15, 15, 15};
uint8_t p_marker[2] = {0, 1};
int16_t fill_pattern_num = 1;
int16_t hollow = 0;
int16_t write_mode = 0;

void reset_draw_state() {
  for (auto& c : C_color) c = 15;
  p_marker[0] = 0;
  p_marker[1] = 1;
  fill_pattern_num = 1;
  hollow = 0;
  write_mode = 0;
}

}  // namespace voqbrush
