// Menu items whose tools and dialogs have not landed yet: until the tool lands, its menu item
// returns to the menu. Each tool's module takes its functions out of here when it lands.
#include "editor/arc_tools.h"
#include "editor/settings_dialogs.h"
#include "editor/style_dialog.h"
#include "editor/text_tool.h"

namespace voqbrush {

// Until the tool lands, its menu item returns to the menu.
void make_arc(int16_t) {}
void set_polym_lines() {}
void edit_text() {}

void init_dialog() {}
void mode_dialog() {}
void hollows_dialog() {}
void effects_dialog() {}
void clear_dialog() {}
void pause_dialog() {}
void resolution_dialog() {}
void text_style_dialog() {}
void cursor_dialog() {}

}  // namespace voqbrush
