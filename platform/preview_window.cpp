// Preview window: the visual page through the palette, stretched to a 4:3 picture.
#include "platform/preview_window.h"

#include <SDL.h>

#include <memory>
#include <vector>

#include "platform/display.h"
#include "platform/graphics.h"

namespace pc {

namespace {
// SDL video is shut down again when the preview ends, however it ends.
struct SdlVideo {
  bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  // SDL counts subsystem starts, so only a successful start is paired with a quit.
  ~SdlVideo() {
    if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};
}  // namespace

bool show_preview_window(const std::string& title, std::string* error) {
  // Declared before the window, renderer and texture so that it is destroyed last: they are
  // released in reverse order while SDL video is still up.
  SdlVideo video;
  if (!video.ok) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  const Display& d = display();
  std::unique_ptr<SDL_Window, decltype(&SDL_DestroyWindow)> window(
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                       SDL_WINDOW_RESIZABLE),
      SDL_DestroyWindow);
  if (!window) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  std::unique_ptr<SDL_Renderer, decltype(&SDL_DestroyRenderer)> renderer(
      SDL_CreateRenderer(window.get(), -1, 0), SDL_DestroyRenderer);
  if (!renderer) {
    *error = std::string("cannot draw in the window: ") + SDL_GetError();
    return false;
  }
  // Must come before the texture is created, because SDL reads the scale quality at creation.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // Whatever the page's own size, it fills this 4:3 area, which SDL scales and centres: 960 x 720
  // gives a factor of 1.5, and 1280 x 720 the same picture with 160-pixel bars left and right.
  SDL_RenderSetLogicalSize(renderer.get(), 640, 480);
  std::unique_ptr<SDL_Texture, decltype(&SDL_DestroyTexture)> texture(
      SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STATIC, d.width,
                        d.height),
      SDL_DestroyTexture);
  if (!texture) {
    *error = std::string("cannot draw in the window: ") + SDL_GetError();
    return false;
  }
  std::vector<uint8_t> rgb = visual_page_rgb();
  // Rows are packed at three bytes a pixel. The page is uploaded once, so later changes to it do
  // not show.
  SDL_UpdateTexture(texture.get(), nullptr, rgb.data(), d.width * 3);
  // Each event causes a redraw, which repaints the picture after a resize or exposure; between
  // events the loop sleeps.
  for (;;) {
    SDL_RenderClear(renderer.get());
    SDL_RenderCopy(renderer.get(), texture.get(), nullptr, nullptr);
    SDL_RenderPresent(renderer.get());
    SDL_Event e;
    // A failed wait ends the preview too, and still counts as shown.
    if (!SDL_WaitEvent(&e)) break;
    if (e.type == SDL_QUIT || e.type == SDL_KEYDOWN) break;
  }
  return true;
}

}  // namespace pc
