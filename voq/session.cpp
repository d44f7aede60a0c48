// Start-up state for voqtool and the tests.
#include "voq/session.h"

#include <cstring>

#include "buffer/cmd_buffer.h"
#include "buffer/file_io.h"
#include "fm/adlib.h"
#include "fm/timer.h"
#include "mouse/mousertn.h"
#include "platform/graphics/graphics.h"
#include "sound/player.h"
#include "voq/commands.h"
#include "voq/draw_state.h"
#include "voq/input_cmds.h"
#include "voq/line_speed.h"
#include "voq/loops.h"
#include "voq/markers.h"
#include "voq/reader.h"

namespace voqbrush {

// The image buffer and the music buffer, allocated once for the process.
static unsigned char blit_block[kBlitBuffSize];
static uint8_t music_block[kMusicBufSize];

void voq_session_start(bool fm_card) {
  std::memcpy(user_fill_pat, org_fill_pat, sizeof user_fill_pat);
  int driver = pc::DETECT, mode = 0;
  pc::initgraph(&driver, &mode, "");
  graphdriver = static_cast<int16_t>(driver);
  pc::setgraphmode(1);
  VOQ_rez = 2;
  blitbuff = blit_block;
  pc::setbkcolor(0);
  pc::setcolor(8);
  reset_draw_state();
  reset_reader_state();
  reset_loop_state();
  reset_input_state();
  reset_screen_state();
  line_speed_set(0);
  // As start-up does: the card is tested twice and the second answer counts.
  if (fm_card) {
    SoundColdInit(0x388);
    fm_card = SoundColdInit(0x388) != 0;
  }
  snd_card = fm_card ? 1 : 0;
  midi_mem = midi_on = fm_card ? 1 : 0;
  music_buf = fm_card ? music_block : nullptr;
  midi_len = 0;
  qzx = 0;
  msRunning = 0;
  if (fm_card) Clk_install();
  mouse_init();
  show_cursor();
  pos_mouse(319, 174);
}

bool voq_load_file(const char* path) { return load_buffer_bytes(path) >= 0; }

}  // namespace voqbrush
