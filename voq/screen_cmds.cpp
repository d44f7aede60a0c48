// Screen modes, pages and image copies: 'I' initialises the drawing state, 'R' switches the
// resolution, 'G' selects pages and copies rectangles through blitbuff.
#include "platform/graphics/graphics.h"
#include "voq/commands.h"
#include "voq/reader.h"
#include "voq/state.h"

namespace voqbrush {

// The standard EGA palette.
static const int16_t sys_color[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

void cmd_I(gr_group&) {
  int16_t kind = value(0);
  if (kind < 0 || kind > 1) kind = 0;
  voq.drawing.hollow = 0;
  if (kind == 0) {
    pc::setgraphmode(1);
    pc::graphdefaults();
    pc::setvisualpage(0);
    pc::setactivepage(0);
    // The drawing settings start afresh; the user fill patterns stay as they are.
    voq.drawing = voq_drawing{.user_fill_pat = voq.drawing.user_fill_pat};
    voq.screen.VOQ_rez = 2;
  } else {
    for (int i = 0; i < 16; ++i) pc::setpalette(i, sys_color[i]);
  }
}

void cmd_R(gr_group&) {
  int16_t code = value(0);
  if (code < 1 || code > 3) code = 1;
  if (voq.screen.graphdriver == pc::EGA && code == 3) code = 2;
  pc::setgraphmode(code - 1);
  voq.screen.VOQ_rez = static_cast<uint8_t>(code);
  pc::setviewport(0, 0, pc::getmaxx(), pc::getmaxy(), 1);
}

// Copies the rectangle of the active library page into blitbuff; false when it does not fit
// (the library reports 0xFFFF), and then nothing that depends on it is drawn.
static bool capture(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (!voq.screen.blitbuff) return false;
  unsigned size = pc::imagesize(x1, y1, x2, y2);
  if (size >= 0xFFFF) return false;
  pc::getimage(x1, y1, x2, y2, voq.screen.blitbuff);
  voq.screen.blit_holds_image = true;
  return true;
}

static int16_t read_op() {
  int16_t op = value(0);
  return (op < 0 || op > 4) ? 0 : op;
}

// Page corrections of sub-commands 5 and 6.
static int16_t shown_page(int16_t page) {
  if (page < 0 || page > 3) page = 0;
  if (voq.screen.VOQ_rez == 2 && page > 1) page = 0;
  if (voq.screen.VOQ_rez == 3 && page > 0) page = 0;
  return page;
}

void cmd_G(gr_group& g) {
  int16_t sub = value(0);
  if (voq.screen.VOQ_rez == 3) g.active_page = g.visual_page = g.memory_page = 0;
  switch (sub) {
    case 0: {
      int16_t op = read_op();
      int16_t x1 = value(1), y1 = value(2), x2 = value(1), y2 = value(2), x = value(1), y = value(2);
      pc::setactivepage(g.active_page);
      if (capture(x1, y1, x2, y2)) pc::putimage(x, y, voq.screen.blitbuff, op);
      break;
    }
    case 1: {
      int16_t op = read_op();
      int16_t x1 = value(1), y1 = value(2), x2 = value(1), y2 = value(2);
      pc::setactivepage(g.active_page);
      if (capture(x1, y1, x2, y2) && voq.screen.VOQ_rez != 3) {
        pc::setactivepage(g.memory_page);
        pc::putimage(x1, y1, voq.screen.blitbuff, op);
        pc::setactivepage(g.active_page);
      }
      break;
    }
    case 2: {
      int16_t op = read_op();
      int16_t x = value(1), y = value(2);
      pc::setactivepage(g.active_page);
      if (voq.screen.blit_holds_image) pc::putimage(x, y, voq.screen.blitbuff, op);
      break;
    }
    case 3: {
      int16_t op = read_op();
      int16_t x1 = value(1), y1 = value(2), x2 = value(1), y2 = value(2), x = value(1), y = value(2);
      pc::setactivepage(g.memory_page);
      bool ok = capture(x1, y1, x2, y2);
      pc::setactivepage(g.active_page);
      if (ok) pc::putimage(x, y, voq.screen.blitbuff, op);
      break;
    }
    case 4: {
      int16_t page = value(0);
      if (page < 1 || page > 3) page = 1;
      if (voq.screen.VOQ_rez == 2 && page > 1) page = 1;
      if (voq.screen.VOQ_rez == 3 && page > 0) page = 0;
      g.memory_page = page;
      break;
    }
    case 5:
      g.visual_page = shown_page(value(0));
      pc::setvisualpage(g.visual_page);
      break;
    case 6:
      g.active_page = shown_page(value(0));
      pc::setactivepage(g.active_page);
      break;
    default:
      break;
  }
}

}  // namespace voqbrush
