// The display memory of the emulated adapter: up to four pages of one byte per pixel (colour
// index 0-15), 640 pixels wide, and the 16-entry palette of EGA colour values (0-63).
// The graphics library draws into it, the console writes text into it, the host presents it.
#pragma once
#include <cstdint>

namespace pc {

constexpr int kScreenWidth = 640;
constexpr int kMaxPages = 4;

struct Display {
  int width = kScreenWidth;
  int height = 350;           // 200, 350 or 480 by mode
  int pages = 2;              // 4, 2 or 1 by mode
  int active_page = 0;        // where drawing goes
  int visual_page = 0;        // what the monitor shows
  uint8_t palette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  uint8_t* page_memory[kMaxPages] = {};  // width * height bytes each
  // Bumped on every change of the visual page's pixels or of the palette, so the host can
  // present only when something changed.
  uint64_t generation = 0;
  // Bumped on every touch of any page, visible or not, so the host can tell a program at
  // work from one that only polls.
  uint64_t drawing = 0;
  // Rows of the visual page touched since the host last presented (inclusive range; empty
  // when dirty_top > dirty_bottom).
  int dirty_top = 0, dirty_bottom = -1;
};

Display& display();

// Start of the pixels of page p.
inline uint8_t* page_pixels(int p) { return display().page_memory[p]; }

// Marks rows y0..y1 of page p changed (only matters for the visual page).
void display_touch(int page, int y0, int y1);

// Sets the page geometry of a mode (height 200, 350 or 480; 4, 2 or 1 pages), clears every
// page, and makes page 0 active and visual.
void display_set_mode(int height, int pages);

// Marks the whole visual page changed after a palette change.
void display_palette_changed();

// Converts an EGA colour value (bits rgbRGB) to 0xRRGGBB.
uint32_t ega_to_rgb(uint8_t ega);

}  // namespace pc
