// The one PNG writer: every picture a program writes (a render, the demonstration sheet, a
// scripted snapshot) is encoded here and written through the file writer. A picture of at most
// 256 colours, as every picture of a 16-colour display is, is written with a palette and as
// few bits a pixel as its colours need (4 for 16 colours), which makes the data to compress a
// sixth of 8-bit RGB; zlib compresses it with the filter "none", the one that suits palette
// images. Pictures of more colours are written as 8-bit RGB.
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/files/file_writer.h"
#include "platform/graphics/display.h"
#include "platform/graphics/graphics.h"

namespace pc {

namespace {

// zlib's level and strategy: level 2 compresses a drawing at 4 bits a pixel to less than half
// of what stb's encoder wrote, in about the time the file writer takes; higher levels make the
// file a fifth smaller for two or three times the time.
constexpr int kLevel = 2;
constexpr int kStrategy = Z_DEFAULT_STRATEGY;

void put32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// Appends a chunk: its length, type, data and the CRC of type and data.
void chunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
  put32(out, static_cast<uint32_t>(size));
  const size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  const uLong crc = crc32(0, out.data() + type_at, static_cast<uInt>(size + 4));
  put32(out, static_cast<uint32_t>(crc));
}

// The whole file from the image's rows as PNG stores them (each row its filter byte, then its
// bytes): signature, header, palette (when there is one), compressed data, end. False when
// zlib fails (out of memory).
bool assemble(std::vector<uint8_t>& out, int width, int height, int depth, int colour_type,
              const std::vector<uint32_t>& palette, const std::vector<uint8_t>& rows) {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.assign(signature, signature + 8);
  uint8_t header[13];
  const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  const uint8_t wh[8] = {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w),
                         uint8_t(h >> 24), uint8_t(h >> 16), uint8_t(h >> 8), uint8_t(h)};
  std::memcpy(header, wh, 8);
  header[8] = static_cast<uint8_t>(depth);
  header[9] = static_cast<uint8_t>(colour_type);
  header[10] = header[11] = header[12] = 0;  // deflate, adaptive filtering, no interlace
  chunk(out, "IHDR", header, sizeof header);
  if (colour_type == 3) {
    std::vector<uint8_t> plte;
    for (uint32_t c : palette) {
      plte.push_back(static_cast<uint8_t>(c >> 16));
      plte.push_back(static_cast<uint8_t>(c >> 8));
      plte.push_back(static_cast<uint8_t>(c));
    }
    chunk(out, "PLTE", plte.data(), plte.size());
  }
  z_stream z{};
  if (deflateInit2(&z, kLevel, Z_DEFLATED, 15, 8, kStrategy) != Z_OK) return false;
  std::vector<uint8_t> packed(deflateBound(&z, rows.size()));
  z.next_in = const_cast<Bytef*>(rows.data());
  z.avail_in = static_cast<uInt>(rows.size());
  z.next_out = packed.data();
  z.avail_out = static_cast<uInt>(packed.size());
  const int done = deflate(&z, Z_FINISH);
  packed.resize(z.total_out);
  deflateEnd(&z);
  if (done != Z_STREAM_END) return false;
  chunk(out, "IDAT", packed.data(), packed.size());
  chunk(out, "IEND", nullptr, 0);
  return true;
}

// The rows of an image of palette indices packed depth bits a pixel, high bits first.
std::vector<uint8_t> packed_rows(const uint8_t* index, int width, int height, int depth) {
  const size_t stride = (static_cast<size_t>(width) * depth + 7) / 8;
  std::vector<uint8_t> rows((stride + 1) * height, 0);
  const int per_byte = 8 / depth;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = &rows[y * (stride + 1) + 1];
    const uint8_t* in = index + static_cast<size_t>(y) * width;
    if (depth == 8) {
      std::memcpy(row, in, width);
      continue;
    }
    if (depth == 4) {
      int x = 0;
      for (; x + 1 < width; x += 2) row[x / 2] = static_cast<uint8_t>(in[x] << 4 | in[x + 1]);
      if (x < width) row[x / 2] = static_cast<uint8_t>(in[x] << 4);
      continue;
    }
    for (int x = 0; x < width; ++x)
      row[x / per_byte] |= static_cast<uint8_t>(in[x] << (8 - depth * (x % per_byte + 1)));
  }
  return rows;
}

// The rows of a display page (a byte a pixel, its low 4 bits the colour) at 4 bits a pixel.
std::vector<uint8_t> page_rows(const uint8_t* page, int width, int height) {
  const size_t stride = (static_cast<size_t>(width) + 1) / 2;
  std::vector<uint8_t> rows((stride + 1) * height);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = &rows[y * (stride + 1)];
    *row++ = 0;  // filter: none
    const uint8_t* in = page + static_cast<size_t>(y) * width;
    int x = 0;
    for (; x + 1 < width; x += 2) *row++ = static_cast<uint8_t>((in[x] & 15) << 4 | (in[x + 1] & 15));
    if (x < width) *row = static_cast<uint8_t>((in[x] & 15) << 4);
  }
  return rows;
}

// The fewest bits a pixel that hold n palette entries.
int depth_for(size_t n) { return n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8; }

// Encodes palette indices (each below palette.size(), at most 256 entries).
bool encode_indexed(std::vector<uint8_t>& out, const uint8_t* index, int width, int height,
                    const std::vector<uint32_t>& palette) {
  const int depth = depth_for(palette.size());
  return assemble(out, width, height, depth, 3, palette, packed_rows(index, width, height, depth));
}

// Encodes pixels of 3 bytes (R, G, B): with a palette of the colours they use when there are
// at most 256, else as 8-bit RGB.
bool encode_rgb(std::vector<uint8_t>& out, const uint8_t* rgb, int width, int height) {
  const size_t n = static_cast<size_t>(width) * height;
  std::vector<uint32_t> palette;
  std::vector<uint8_t> index(n);
  uint32_t last = 0;
  uint8_t last_index = 0;
  bool fits = true;
  for (size_t i = 0; i < n && fits; ++i) {
    const uint32_t c = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    if (c != last || palette.empty()) {
      size_t k = 0;
      while (k < palette.size() && palette[k] != c) ++k;
      if (k == palette.size()) {
        if (palette.size() == 256) {
          fits = false;
          break;
        }
        palette.push_back(c);
      }
      last = c;
      last_index = static_cast<uint8_t>(k);
    }
    index[i] = last_index;
  }
  if (fits) return encode_indexed(out, index.data(), width, height, palette);
  const size_t stride = static_cast<size_t>(width) * 3;
  std::vector<uint8_t> rows((stride + 1) * height, 0);
  for (int y = 0; y < height; ++y) std::memcpy(&rows[y * (stride + 1) + 1], rgb + y * stride, stride);
  return assemble(out, width, height, 8, 2, {}, rows);
}

// Writes the encoded file, or says why not: 0 or the errno.
int write_encoded(const std::string& path, bool encoded, const std::vector<uint8_t>& png) {
  if (!encoded) return ENOMEM;
  return write_whole_file(path, png.data(), png.size()).error;
}

}  // namespace

bool write_visual_page_png(const std::string& path, int* error) {
  const Display& d = display();
  // The page's bytes are palette indices already: the palette is the 16 colours it shows.
  std::vector<uint32_t> palette(16);
  for (int i = 0; i < 16; ++i) palette[i] = ega_to_rgb(d.palette[i]);
  std::vector<uint8_t> png;
  const bool encoded =
      assemble(png, d.width, d.height, 4, 3, palette, page_rows(d.page_memory[d.visual_page], d.width, d.height));
  const int failure = write_encoded(path, encoded, png);
  if (error) *error = failure;
  return failure == 0;
}

bool write_png_rgb(const std::string& path, const uint8_t* rgb, int width, int height, int* error) {
  std::vector<uint8_t> png;
  const int failure = write_encoded(path, encode_rgb(png, rgb, width, height), png);
  if (error) *error = failure;
  return failure == 0;
}

}  // namespace pc
