// The replay driver.
#include "voq/replay.h"

#include "buffer/cmd_buffer.h"
#include "mouse/mousertn.h"
#include "platform/machine/dos.h"
#include "platform/graphics/graphics.h"
#include "voq/interp.h"
#include "voq/line_speed.h"
#include "voq/reader.h"
#include "voq/trace.h"

namespace voqbrush {

void display_file() {
  voq_reader& r = voq.reader;
  hide_cursor();
  pc::setviewport(0, 0, pc::getmaxx(), pc::getmaxy(), 1);
  pc::nosound();
  r.f_ct = 0;
  r.bytes_parsed = 0;
  r.file_length = end_of_buffer < kFileBufferSize ? end_of_buffer : kFileBufferSize;
  // Bytes processed since the last 'I'; 0: the byte just processed was an 'I', held back
  // until the next byte shows whether it opens a group.
  int16_t flag = 5;
  line_start();
  while (r.bytes_parsed < r.file_length) {
    line_await(r.f_ct);
    uint8_t c = filebuffer[r.f_ct & 0xFFFF];
    if (flag == 0 && c != '#') {
      voq_putchar('I');
      if (c != 'I') voq_putchar(c);
    }
    if (flag != 0 && c != 'I') voq_putchar(c);
    r.f_key = c;
    if (c == 12) {
      // The form feed's glyph has just been written; clearing removes it at once.
      pc::cleardevice();
      pc::gotoxy(1, 1);
    }
    ++r.f_ct;
    ++r.bytes_parsed;
    if (++flag > 30000) flag = 5;
    if (c == 'I') flag = 0;
    if (c == '#' && flag == 1) {
      --r.f_ct;
      --r.bytes_parsed;
      do_graphics();
      ++r.f_ct;
      ++r.bytes_parsed;
    }
    if (pc::kbhit()) {
      int k = pc::getch();
      if (k == 19) {
        do k = pc::getch();
        while (k != 17);
      }
      if (k == 3) r.bytes_parsed = r.file_length + 1;
    }
  }
  mouse_init();
  show_cursor();
}

}  // namespace voqbrush
