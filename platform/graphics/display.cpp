// The display memory: page storage for the current mode, the palette and change tracking.
#include "platform/graphics/display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace pc {

// Bytes of the largest page (640x480); every page slot has this size whatever the mode.
constexpr int kPageBytesMax = kScreenWidth * 480;
// The pixel storage behind Display::page_memory (one slot of the largest page size per page),
// zero as the system hands it over: its memory is mapped in only where pixels are drawn.
struct FreeStorage {
  void operator()(uint8_t* p) const { std::free(p); }
};
static std::unique_ptr<uint8_t[], FreeStorage> page_storage;
// The one display of the machine.
static Display the_display;

static void attach_pages(Display& d) {
  if (!page_storage) {
    page_storage.reset(static_cast<uint8_t*>(std::calloc(size_t(kPageBytesMax) * kMaxPages, 1)));
    if (!page_storage) throw std::bad_alloc();
  }
  for (int p = 0; p < kMaxPages; ++p)
    d.page_memory[p] = p < d.pages ? page_storage.get() + size_t(p) * kPageBytesMax : nullptr;
}

Display& display() {
  if (!the_display.page_memory[0]) attach_pages(the_display);
  return the_display;
}

void display_set_mode(int height, int pages) {
  Display& d = display();
  d.width = kScreenWidth;
  d.height = height;
  d.pages = pages;
  d.active_page = 0;
  d.visual_page = 0;
  attach_pages(d);
  // The mode's own pages: a page slot only comes into use through a mode set, which clears it.
  std::memset(page_storage.get(), 0, size_t(kPageBytesMax) * size_t(std::min(pages, kMaxPages)));
  d.dirty_top = 0;
  d.dirty_bottom = height - 1;
  ++d.generation;
}

void display_touch(int page, int y0, int y1) {
  Display& d = the_display;
  ++d.drawing;
  if (page != d.visual_page) return;
  if (y0 < 0) y0 = 0;
  if (y1 >= d.height) y1 = d.height - 1;
  if (y0 > y1) return;
  if (d.dirty_top > d.dirty_bottom) {
    d.dirty_top = y0;
    d.dirty_bottom = y1;
  } else {
    if (y0 < d.dirty_top) d.dirty_top = y0;
    if (y1 > d.dirty_bottom) d.dirty_bottom = y1;
  }
  ++d.generation;
}

void display_palette_changed() {
  Display& d = display();
  d.dirty_top = 0;
  d.dirty_bottom = d.height - 1;
  ++d.generation;
}

uint32_t ega_to_rgb(uint8_t ega) {
  // Each gun has a 2/3-intensity bit (blue 1, green 2, red 4) and a 1/3-intensity bit
  // (blue 8, green 16, red 32).
  auto gun = [ega](int hi_bit, int lo_bit) -> uint32_t {
    return ((ega >> hi_bit) & 1) * 0xAA + ((ega >> lo_bit) & 1) * 0x55;
  };
  return gun(2, 5) << 16 | gun(1, 4) << 8 | gun(0, 3);
}

std::vector<uint8_t> visual_page_rgb() {
  const Display& d = display();
  std::vector<uint8_t> rgb(size_t(d.width) * d.height * 3);
  uint32_t colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = ega_to_rgb(d.palette[i]);
  const uint8_t* pix = d.page_memory[d.visual_page];
  for (size_t i = 0, n = size_t(d.width) * d.height; i < n; ++i) {
    const uint32_t c = colours[pix[i] & 15];
    rgb[3 * i] = uint8_t(c >> 16);
    rgb[3 * i + 1] = uint8_t(c >> 8);
    rgb[3 * i + 2] = uint8_t(c);
  }
  return rgb;
}

}  // namespace pc
