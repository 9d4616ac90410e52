// The CPU back-end's frames through SDL's window surface, where the window system takes
// pixels from memory (X11 without the shared image, and the like): the changed rectangles
// converted into the surface and shown. The surface has the window's size in the
// desktop's units; a frame larger than it is cut at its edge.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/display/presenters.h"

namespace platform {
namespace {

// SDL's video drivers whose windows take no pixels from memory (Wayland, KMS/DRM): the
// only window surface they have is SDL's accelerated one, a streaming texture on a
// renderer of the window. SDL settles which kind of surface its video gives once, at the
// first surface asked for, so this is decided before asking.
constexpr const char* kDriversWithoutFramebuffer[] = {"wayland", "KMSDRM"};

// The CPU back-end's pixel layout, 0x00RRGGBB.
constexpr Uint32 kFrameFormat = SDL_PIXELFORMAT_RGB888;
constexpr int kBytesPerPixel = 4;

// Copies `rects` of the frame into the window surface and shows them.
void ShowFrameRects(SDL_Window* window, SDL_Surface* surface, const gfx::CpuFrame& frame,
                    const std::vector<SDL_Rect>& rects) {
  if (rects.empty()) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  const int bytesPerPixel = surface->format->BytesPerPixel;
  for (const SDL_Rect& rect : rects) {
    const std::uint32_t* source = frame.pixels + rect.y * frame.pitch + rect.x;
    auto* target = static_cast<std::uint8_t*>(surface->pixels) + rect.y * surface->pitch + rect.x * bytesPerPixel;
    SDL_ConvertPixels(rect.w, rect.h, kFrameFormat, source, frame.pitch * kBytesPerPixel, surface->format->format,
                      target, surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
}

class SurfacePresenter final : public Presenter {
 public:
  explicit SurfacePresenter(SDL_Window* window) : window_(window) {}

  void Present(const gfx::CpuFrame& frame) override {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    const SDL_Rect whole{0, 0, std::min(frame.width, surface->w), std::min(frame.height, surface->h)};
    rects_.clear();
    if (surface != presentedSurface_) {
      rects_.push_back(whole);
      presentedSurface_ = surface;
    } else {
      for (const gfx::Rect& rect : frame.dirty) {
        const SDL_Rect dirty{rect.x, rect.y, rect.width, rect.height};
        SDL_Rect clipped;
        if (SDL_IntersectRect(&dirty, &whole, &clipped) == SDL_TRUE) rects_.push_back(clipped);
      }
    }
    ShowFrameRects(window_, surface, frame, rects_);
  }

  void ShowAgain() override {
    if (presentedSurface_ != nullptr) SDL_UpdateWindowSurface(window_);
  }

  void RepaintNext() override { presentedSurface_ = nullptr; }

 private:
  SDL_Window* window_;
  // The surface the last frame went into, so that a new surface (SDL makes one again
  // after some window changes) gets the whole frame.
  SDL_Surface* presentedSurface_ = nullptr;
  std::vector<SDL_Rect> rects_;  // this present's rectangles, kept to spare allocations
};

}  // namespace

bool HasNativeFramebuffer() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver == nullptr ||
         std::none_of(std::begin(kDriversWithoutFramebuffer), std::end(kDriversWithoutFramebuffer),
                      [driver](const char* name) { return std::strcmp(driver, name) == 0; });
}

std::unique_ptr<Presenter> CreateSdlSurfacePresenter(SDL_Window* window, std::string& why) {
  // Straight to the window system: SDL would otherwise route the surface through an
  // OpenGL texture, which on a machine without graphics hardware costs a second copy.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_ClearError();
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) {
    const std::string error = SDL_GetError();
    why = "no surface to draw in: " +
          (error.empty() ? std::string("SDL's ") + SDL_GetCurrentVideoDriver() + " video gave no window framebuffer"
                         : error);
    return nullptr;
  }
  // An indexed surface (an 8-bit visual's) takes no converted pixels: nothing would show.
  std::uint32_t probe = 0;
  std::uint32_t converted = 0;
  if (SDL_ConvertPixels(1, 1, kFrameFormat, &probe, kBytesPerPixel, surface->format->format, &converted,
                        kBytesPerPixel) != 0) {
    why = std::string("no surface to draw in: the window's pixels are ") + SDL_GetPixelFormatName(surface->format->format) +
          ", which the frames cannot be put into";
    return nullptr;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  return std::make_unique<SurfacePresenter>(window);
}

}  // namespace platform
