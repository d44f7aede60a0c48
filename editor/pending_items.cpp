// Menu items whose tools and dialogs have not landed yet: until the tool lands, its menu item
// returns to the menu. Each tool's module takes its functions out of here when it lands.
#include "editor/arc_tools.h"

namespace voqbrush {

// Until the tool lands, its menu item returns to the menu.
void make_arc(int16_t) {}

}  // namespace voqbrush
