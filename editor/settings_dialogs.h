// The settings dialogs: init, drawing mode, hollows, sound effects, screen clear, timed pause,
// resolution, text style and cursor position. Each records at most one command.
#pragma once

namespace voqbrush {

void init_dialog();        // "Issue Init": records I
void mode_dialog();        // "drawing Mode": records M
void hollows_dialog();     // "Hollows": records H
void effects_dialog();     // "Sound effects": records b
void clear_dialog();       // "Screen Clear": records s
void pause_dialog();       // "Timed  Pause": records t
void resolution_dialog();  // "Resolution switch": records R
void text_style_dialog();  // "Effects for plotted Text": records E
void cursor_dialog();      // "Position Cursor": records p

}  // namespace voqbrush
