// The display on SDL: the one place where the window meets the drawing back-ends. It
// chooses the back-end (SDL's renderer on graphics hardware, otherwise our CPU
// rasteriser), installs it in the drawing layer, and moves the CPU back-end's frames
// into the window surface.
#include "platform/display.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "gfx/backends/choice.h"
#include "gfx/backends/cpu.h"
#include "gfx/backends/gpu.h"
#include "gfx/graphics.h"
#include "platform/window_sdl.h"
#include "platform/display_sdl.h"

namespace platform {
namespace {

using gfx::BackendPlan;
using gfx::CpuFrame;
using gfx::RenderBackend;

struct DisplayState {
  SDL_Window* window = nullptr;
  std::unique_ptr<RenderBackend> backend;
  // CPU back-end: the window surface the last frame went into, so that a new surface
  // (SDL makes one again after some window changes) gets the whole frame.
  SDL_Surface* presentedSurface = nullptr;
};

DisplayState display;

// Copies `rects` of the frame into the window surface and shows them.
void ShowFrameRects(SDL_Window* window, SDL_Surface* surface, const CpuFrame& frame,
                    const std::vector<SDL_Rect>& rects) {
  if (rects.empty()) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  const int bytesPerPixel = surface->format->BytesPerPixel;
  for (const SDL_Rect& rect : rects) {
    const std::uint32_t* source = frame.pixels + rect.y * frame.pitch + rect.x;
    auto* target = static_cast<std::uint8_t*>(surface->pixels) + rect.y * surface->pitch + rect.x * bytesPerPixel;
    SDL_ConvertPixels(rect.w, rect.h, SDL_PIXELFORMAT_RGB888, source, frame.pitch * 4,
                      surface->format->format, target, surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
}

// The CPU back-end's presenter: what changed goes into the window surface, or the
// whole frame when the surface is new.
void PresentCpuFrame(SDL_Window* window, const CpuFrame& frame) {
  PresentCpuFrameInWindow(window, frame, display.presentedSurface);
}

// The window surface lost what it showed: show the last frame again.
void ShowSurfaceAgain() {
  if (display.presentedSurface != nullptr) SDL_UpdateWindowSurface(display.window);
}

// SDL's video drivers whose windows take no pixels from memory (Wayland, KMS/DRM): the
// only window surface they have is SDL's accelerated one, a streaming texture on a
// renderer of the window. SDL settles which kind of surface its video gives once, at the
// first surface asked for, so this is decided before asking.
constexpr const char* kDriversWithoutFramebuffer[] = {"wayland", "KMSDRM"};

bool HasNativeFramebuffer() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver == nullptr ||
         std::none_of(std::begin(kDriversWithoutFramebuffer), std::end(kDriversWithoutFramebuffer),
                      [driver](const char* name) { return std::strcmp(driver, name) == 0; });
}

// The window surface the CPU back-end's frames go into. Straight to the window system
// where it takes pixels from memory (X11, Windows): SDL would otherwise route the
// surface through an OpenGL texture, which on a machine without graphics hardware costs
// a second copy. Elsewhere SDL's accelerated surface. nullptr, with the reason in `why`,
// when there is none.
SDL_Surface* CpuWindowSurface(SDL_Window* window, std::string& why) {
  const bool native = HasNativeFramebuffer();
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, native ? "0" : "1");
  SDL_ClearError();
  if (SDL_Surface* surface = SDL_GetWindowSurface(window)) return surface;
  const std::string error = SDL_GetError();
  if (!error.empty()) {
    why = "no surface to draw in: " + error;
  } else {
    why = std::string("no surface to draw in: SDL's ") + SDL_GetCurrentVideoDriver() + " video " +
          (native ? "gave no window framebuffer" : "could make no renderer for the window's accelerated surface");
  }
  return nullptr;
}

std::unique_ptr<RenderBackend> CreateCpuWindowBackend(SDL_Window* window, int width, int height,
                                                      std::string& why) {
  SDL_Surface* surface = CpuWindowSurface(window, why);
  if (surface == nullptr) return nullptr;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  display.presentedSurface = nullptr;
  auto backend = gfx::CreateCpuBackend(width, height, [window](const CpuFrame& frame) { PresentCpuFrame(window, frame); });
  if (backend == nullptr) why = "the CPU back-end cannot start";
  return backend;
}

// The GPU back-end when the plan allows and SDL can make it, else the CPU one.
std::unique_ptr<RenderBackend> CreateWindowBackend(SDL_Window* window, int width, int height,
                                                   const BackendPlan& plan, std::string& why) {
  if (plan.tryGpu) {
    std::string gpuWhy;
    auto gpu = gfx::CreateGpuBackend(window, plan.driver, gpuWhy);
    // Software OpenGL only copies what the CPU back-end draws directly.
    if (gpu != nullptr && gfx::KeepGpuBackend(plan, gfx::GpuBackendIsHardware(*gpu))) return gpu;
  }
  return CreateCpuWindowBackend(window, width, height, why);
}

// SDL's renderer lost its device: the GPU back-end makes its textures again.
void ForgetLostTextures() {
  if (display.backend != nullptr) gfx::GpuDeviceReset(*display.backend);
}

// Lets go of the back-end before its window goes.
void ReleaseBackend() {
  gfx::SetRenderBackend(nullptr);
  display.backend.reset();
  display.presentedSurface = nullptr;
  display.window = nullptr;
}

}  // namespace

void PresentCpuFrameInWindow(SDL_Window* window, const CpuFrame& frame, SDL_Surface*& presentedSurface) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return;
  const int width = std::min(frame.width, surface->w);
  const int height = std::min(frame.height, surface->h);
  std::vector<SDL_Rect> rects;
  if (surface != presentedSurface) {
    rects.push_back(SDL_Rect{0, 0, width, height});
    presentedSurface = surface;
  } else {
    for (const gfx::Rect& rect : frame.dirty) {
      const SDL_Rect whole{0, 0, width, height};
      const SDL_Rect dirty{rect.x, rect.y, rect.width, rect.height};
      SDL_Rect clipped;
      if (SDL_IntersectRect(&dirty, &whole, &clipped) == SDL_TRUE) rects.push_back(clipped);
    }
  }
  ShowFrameRects(window, surface, frame, rects);
}

bool OpenDisplay(int width, int height, std::string& why) {
  BackendPlan plan = gfx::PlanBackend(SDL_GetHint(SDL_HINT_RENDER_DRIVER), gfx::HasGraphicsDevice());
  SDL_Window* window = OpenWindow(width, height, plan.windowNeedsGl, why);
  if (window == nullptr && plan.windowNeedsGl) {
    plan = gfx::PlanBackend("software");  // no OpenGL here at all: draw on the CPU
    window = OpenWindow(width, height, false, why);
  }
  if (window == nullptr) return false;
  display.window = window;
  SetWindowListener({ShowSurfaceAgain, ForgetLostTextures, ReleaseBackend});

  display.backend = CreateWindowBackend(window, width, height, plan, why);
  if (display.backend == nullptr) {
    CloseDisplay();
    return false;
  }
  gfx::SetRenderBackend(display.backend.get());
  ShowWindow();
  // Both buffers black before the first frame.
  for (int buffer = 0; buffer < 2; ++buffer) {
    display.backend->Clear(0, 0, 0);
    display.backend->Present();
  }
  return true;
}

void CloseDisplay() {
  ReleaseBackend();
  CloseWindow();
}

}  // namespace platform
