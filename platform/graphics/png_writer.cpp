// Writes the visual page through the palette as a PNG file (stb's encoder, the file writer).
#include <cerrno>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "platform/graphics/display.h"
#include "platform/graphics/graphics.h"
#include "platform/files/file_writer.h"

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

// stb's writer hands the encoded file over in pieces: they are gathered here.
static void append_bytes(void* to, void* data, int size) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(to);
  bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

bool write_png_rgb(const std::string& path, const uint8_t* rgb, int width, int height, int* error) {
  std::vector<uint8_t> png;
  int failure = 0;
  if (!stbi_write_png_to_func(append_bytes, &png, width, height, 3, rgb, width * 3)) {
    failure = ENOMEM;
  } else {
    failure = write_whole_file(path, png.data(), png.size()).error;
  }
  if (error) *error = failure;
  return failure == 0;
}

bool write_visual_page_png(const std::string& path, int* error) {
  const Display& d = display();
  std::vector<uint8_t> rgb = visual_page_rgb();
  return write_png_rgb(path, rgb.data(), d.width, d.height, error);
}

}  // namespace pc
