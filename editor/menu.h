// The main menu: the editor's main loop over a grid of 30 items, the numbered-box chooser that
// the dialogs use, and the page reset both need.
#pragma once
#include <cstdint>

namespace voqbrush {

// Runs the menu until the user confirms "Quit".
void do_menu();

// Sets a function that runs once, when the menu is first about to wait for a click (the editor
// is then reading the mouse and the keys): voqtool edit starts its script there. nullptr: none.
void set_menu_ready_hook(void (*hook)());

// What the menu does between the click that chose an item and the item: the screen cleared
// (text home, solid lines), then the wait until the click is released.
void clear_for_item();

// The menu item under a click at (x, y): (y / 14) + 24 * (x / 213). Items 0 to 23 fill the
// first grid column, 24 to 29 the top of the second; the other cells (30 and above) do nothing.
int menu_selection(int x, int y);

// Shows a column of num_buttons numbered boxes at the screen's centre and returns the number
// of the box clicked with the left button; any other button or any key gives 0. Clears the
// screen before it returns.
int16_t select_button(int16_t num_buttons);

// Makes page 0 both the drawn and the shown page.
void front_page();

}  // namespace voqbrush
