// The editor's replay from the start-up state.
#include "editor/editor_replay.h"

#include "platform/graphics/graphics.h"
#include "platform/machine/dos.h"
#include "voq/replay.h"
#include "voq/state.h"

namespace voqbrush {

// Puts the display and the graphics library as the menu leaves them for an item: 640x350 on
// EGA and VGA, the library's defaults (styles of lines, fills and text, palette, viewport,
// pages), colour 3 (the menu's grid), solid thin lines and the text cursor home. A replay
// before this one (in the same dialog) may have left any of them changed.
static void menu_display_state() {
  if (voq.screen.graphdriver == pc::EGA || voq.screen.graphdriver == pc::VGA) {
    if (pc::getgraphmode() != 1) pc::setgraphmode(1);
    voq.screen.VOQ_rez = 2;
  }
  pc::graphdefaults();
  pc::setcolor(3);
  pc::setlinestyle(pc::SOLID_LINE, 0, pc::NORM_WIDTH);
  pc::gotoxy(1, 1);
}

void editor_replay() {
  // The original replayed on top of whatever the last replay or dialog had left; every
  // replay here begins from the state the file itself begins with.
  menu_display_state();
  voq_reset_state();
  display_file();
}

}  // namespace voqbrush
