// The main menu: the editor's main loop over a grid of 30 items, the numbered-box chooser that
// the dialogs use, and the page reset both need.
#pragma once
#include <cstdint>

namespace voqbrush {

// Runs the menu until the user confirms "Quit".
void do_menu();

// Shows a column of num_buttons numbered boxes at the screen's centre and returns the number
// of the box clicked with the left button; any other button or any key gives 0. Clears the
// screen before it returns.
int16_t select_button(int16_t num_buttons);

// Makes page 0 both the drawn and the shown page.
void front_page();

}  // namespace voqbrush
