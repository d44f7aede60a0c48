// A minimal SDL window that shows the visual page until a key is pressed or the window is
// closed (the full host presents the machine elsewhere; this is for the demonstration sheet).
#pragma once
#include <string>

namespace pc {

// Shows the visual page in a window titled `title`; returns false, with a one-line reason in
// *error, when no window can be opened (for instance with no display to open it on).
bool show_preview_window(const std::string& title, std::string* error);

}  // namespace pc
