// The window on SDL: start-up on a real display, the window itself, and the choice and
// installation of its drawing back-end (SDL's renderer on graphics hardware, otherwise
// our CPU rasteriser presented through the window surface).
#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "gfx/backends/choice.h"
#include "gfx/backends/cpu.h"
#include "gfx/backends/gpu.h"
#include "platform/events_sdl.h"
#include "gfx/graphics.h"
#include "platform/timer_resolution.h"
#include "platform/window_hints.h"

namespace platform {
namespace {

using gfx::BackendPlan;
using gfx::CpuFrame;
using gfx::RenderBackend;

// Screen position of the client area's top-left corner, in pixels.
constexpr int kClientLeft = 32;
constexpr int kClientTop = 32;
// SDL's stand-in video drivers, which show nothing on any screen.
constexpr const char* kScreenlessDrivers[] = {"offscreen", "dummy", "evdev"};

struct DisplayState {
  SDL_Window* window = nullptr;
  std::unique_ptr<RenderBackend> backend;
  SDL_Cursor* cursor = nullptr;
  // CPU back-end: the window surface the last frame went into, so that a new surface
  // (SDL makes one again after some window changes) gets the whole frame.
  SDL_Surface* presentedSurface = nullptr;
};

std::string appTitle;
std::unique_ptr<WindowEventSource> loopEvents;
DisplayState display;

bool IsScreenlessDriver(const char* driver) {
  return std::any_of(std::begin(kScreenlessDrivers), std::end(kScreenlessDrivers),
                     [driver](const char* name) { return std::strcmp(driver, name) == 0; });
}

bool IsSet(const char* variable) {
  const char* value = SDL_getenv(variable);
  return value != nullptr && *value != '\0';
}

// A Wayland compositor's socket is named, and Wayland's library can find it: a relative
// name lies in XDG_RUNTIME_DIR.
bool WaylandNamed() {
  if (!IsSet("WAYLAND_DISPLAY")) return false;
  return SDL_getenv("WAYLAND_DISPLAY")[0] == '/' || IsSet("XDG_RUNTIME_DIR");
}

// SDL's video drivers that could reach a screen from this environment, in SDL's order,
// comma-separated. Without this list SDL would end on a stand-in driver, and would ask
// Wayland's library for a compositor that no variable names, which complains on stderr.
std::string ReachableVideoDrivers() {
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* driver = SDL_GetVideoDriver(i);
    if (driver == nullptr || IsScreenlessDriver(driver)) continue;
    if (std::strcmp(driver, "x11") == 0 && !IsSet("DISPLAY")) continue;
    if (std::strcmp(driver, "wayland") == 0 && !WaylandNamed()) continue;
    if (!drivers.empty()) drivers += ',';
    drivers += driver;
  }
  return drivers;
}

// Why no real display could be reached.
std::string NoDisplayReason() {
  if (IsSet("DISPLAY")) return std::string("no X display answers at \"") + SDL_getenv("DISPLAY") + "\"";
  if (WaylandNamed()) return SDL_GetError();
  return "no display is set (DISPLAY is empty)";
}

// SDL's video on a real display. A driver named in SDL_VIDEODRIVER is taken as it is.
bool StartVideo(std::string& why) {
  if (!IsSet("SDL_VIDEODRIVER")) {
    const std::string drivers = ReachableVideoDrivers();
    if (drivers.empty()) {
      why = NoDisplayReason();
      return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    why = IsSet("SDL_VIDEODRIVER") ? std::string(SDL_GetError()) : NoDisplayReason();
    SDL_Quit();
    return false;
  }
  return true;
}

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
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return;
  const int width = std::min(frame.width, surface->w);
  const int height = std::min(frame.height, surface->h);
  std::vector<SDL_Rect> rects;
  if (surface != display.presentedSurface) {
    rects.push_back(SDL_Rect{0, 0, width, height});
    display.presentedSurface = surface;
  } else {
    for (int i = 0; i < frame.dirtyCount; ++i) {
      const int* r = frame.dirtyRects + 4 * i;
      const SDL_Rect whole{0, 0, width, height};
      const SDL_Rect dirty{r[0], r[1], r[2], r[3]};
      SDL_Rect clipped;
      if (SDL_IntersectRect(&dirty, &whole, &clipped) == SDL_TRUE) rects.push_back(clipped);
    }
  }
  ShowFrameRects(window, surface, frame, rects);
}

std::unique_ptr<RenderBackend> CreateCpuWindowBackend(SDL_Window* window, int width, int height,
                                                      std::string& why) {
  // Straight to the window system: SDL would otherwise route the surface through an
  // OpenGL texture, which on a machine without graphics hardware costs a second copy.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) {
    why = std::string("no surface to draw in: ") + SDL_GetError();
    return nullptr;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  display.presentedSurface = nullptr;
  loopEvents->SetExposeHandler([window] {
    if (display.presentedSurface != nullptr) SDL_UpdateWindowSurface(window);
  });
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

SDL_Window* CreateHiddenWindow(int width, int height, bool forOpenGl) {
  const Uint32 flags = SDL_WINDOW_HIDDEN | (forOpenGl ? Uint32{SDL_WINDOW_OPENGL} : Uint32{0});
  return SDL_CreateWindow(appTitle.c_str(), kClientLeft, kClientTop, width, height, flags);
}

}  // namespace

bool StartPlatform(std::string& why) {
  if (loopEvents != nullptr) return true;
  if (!StartVideo(why)) return false;
  loopEvents = CreateSdlEventSource(why);
  if (loopEvents == nullptr) {
    SDL_Quit();
    return false;
  }
  SetLoopEventSource(loopEvents.get());
  RaiseTimerResolution();  // the frame timer's 16 ms must not be rounded up to a coarser tick
  return true;
}

void SetAppTitle(const std::string& title) { appTitle = title; }

bool OpenDisplay(int width, int height, int /*depth*/, int /*refreshRate*/, int /*flags*/, std::string& why) {
  if (loopEvents == nullptr) {
    why = "the platform has not started";
    return false;
  }
  if (display.window != nullptr) {
    why = "the display is open already";
    return false;
  }
  BackendPlan plan = gfx::PlanBackend(SDL_GetHint(SDL_HINT_RENDER_DRIVER), gfx::HasGraphicsDevice());
  SDL_Window* window = CreateHiddenWindow(width, height, plan.windowNeedsGl);
  if (window == nullptr && plan.windowNeedsGl) {
    plan = gfx::PlanBackend("software");  // no OpenGL here at all: draw on the CPU
    window = CreateHiddenWindow(width, height, false);
  }
  if (window == nullptr) {
    why = SDL_GetError();
    return false;
  }
  display.window = window;
  ApplyWindowManagerHints(window);
  display.cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  if (display.cursor != nullptr) SDL_SetCursor(display.cursor);

  display.backend = CreateWindowBackend(window, width, height, plan, why);
  if (display.backend == nullptr) {
    CloseDisplay();
    return false;
  }
  gfx::SetRenderBackend(display.backend.get());
  SDL_ShowWindow(window);
  // Both buffers black before the first frame.
  for (int buffer = 0; buffer < 2; ++buffer) {
    display.backend->Clear(0, 0, 0);
    display.backend->Present();
  }
  return true;
}

void CloseDisplay() {
  gfx::SetRenderBackend(nullptr);
  if (loopEvents != nullptr) loopEvents->SetExposeHandler({});
  display.backend.reset();
  display.presentedSurface = nullptr;
  if (display.window != nullptr) SDL_DestroyWindow(display.window);
  display.window = nullptr;
  if (display.cursor != nullptr) SDL_FreeCursor(display.cursor);
  display.cursor = nullptr;
}

void StopPlatform() {
  CloseDisplay();
  if (loopEvents == nullptr) return;
  SetLoopEventSource(nullptr);
  loopEvents.reset();
  SDL_Quit();
  RestoreTimerResolution();
}

}  // namespace platform
