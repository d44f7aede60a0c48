// Writes the visual page through the palette as a PNG file (stb's writer).
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "platform/graphics/display.h"
#include "platform/graphics/graphics.h"

namespace pc {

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

bool write_visual_page_png(const std::string& path) {
  const Display& d = display();
  std::vector<uint8_t> rgb = visual_page_rgb();
  return stbi_write_png(path.c_str(), d.width, d.height, 3, rgb.data(), d.width * 3) != 0;
}

}  // namespace pc
