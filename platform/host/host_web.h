// The web back end's side for the program that runs on it in a page (web/): the page's
// controls it follows and what it tells the page.
#pragma once
#include <cstdint>

namespace pc {

// Called when the page's line-speed control changes (bits per second, 0 instant), from within
// the machine's waits and polls.
void web_set_line_speed_hook(void (*hook)(uint32_t bits_per_second));

// Called whenever the page is brought up to date, for the bytes of its file the program has
// read so far (the page's progress bar).
void web_set_progress_hook(uint32_t (*hook)());

// Tells the page's script that the program reached a point it shows or waits for (such as
// "replay-ended"); the page's picture is brought up to date first.
void web_tell_page(const char* event);

}  // namespace pc
