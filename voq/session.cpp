// The start-up steps and the state they leave, shared by the editor and voqtool.
#include "voq/session.h"

#include "buffer/cmd_buffer.h"
#include "buffer/file_io.h"
#include "fm/adlib.h"
#include "fm/timer.h"
#include "mouse/mousertn.h"
#include "platform/graphics/graphics.h"
#include "sound/player.h"
#include "voq/line_speed.h"
#include "voq/state.h"

namespace voqbrush {

// The image buffer and the music buffer, allocated once for the process.
static unsigned char blit_block[kBlitBuffSize];
static uint8_t music_block[kMusicBufSize];

void voq_attach_image_buffer() { voq.screen.blitbuff = blit_block; }

void voq_medium_resolution() {
  pc::setgraphmode(1);
  voq.screen.VOQ_rez = 2;
}

// Music with a card that answered (buffer, flags, timer service), or none at all.
static void music_present(bool card) {
  snd_card = card ? 1 : 0;
  midi_mem = midi_on = card ? 1 : 0;
  music_buf = card ? music_block : nullptr;
  midi_len = 0;
  qzx = 0;
  msRunning = 0;
  if (card) fm::Clk_install(TimeOut);
}

bool voq_sound_setup() {
  // Each call resets the chip and tests for the board; only the second answer is used.
  fm::SoundColdInit(0x388);
  const bool card = fm::SoundColdInit(0x388) != 0;
  music_present(card);
  return card;
}

void voq_mouse_ready() {
  show_cursor();
  pos_mouse(319, 174);
}

void voq_session_start(bool fm_card) {
  voq_reset_state();
  line_speed_set(0);
  int driver = pc::DETECT, mode = 0;
  pc::initgraph(&driver, &mode, "");
  voq.screen.graphdriver = static_cast<int16_t>(driver);
  voq_medium_resolution();
  voq_attach_image_buffer();
  pc::setbkcolor(0);
  pc::setcolor(8);
  if (fm_card) voq_sound_setup();
  else music_present(false);
  mouse_init();
  voq_mouse_ready();
}

bool voq_load_file(const char* path) { return load_buffer_bytes(path) >= 0; }

}  // namespace voqbrush
