// The display on SDL: the one place where the window meets the drawing back-ends. It
// chooses the back-end (SDL's renderer on graphics hardware, otherwise our CPU
// rasteriser), installs it in the drawing layer, keeps it drawing at the window's pixel
// size (which a high-density output makes larger than the window, and which changes
// when the window moves to another output), and moves the CPU back-end's frames onto
// the window: on a local X11 display the back-end draws straight into a shared image
// that is put on the window. While the window cannot be seen nothing is drawn or
// presented.
#include "platform/display.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "gfx/backends/choice.h"
#include "gfx/backends/cpu.h"
#include "gfx/backends/gpu.h"
#include "gfx/backends/seen_only.h"
#include "gfx/graphics.h"
#include "platform/display_sdl.h"
#include "platform/drawable_backend.h"
#include "platform/frame_presenter_sdl.h"
#include "platform/present_wayland.h"
#include "platform/present_x11.h"
#include "platform/window_sdl.h"

namespace platform {
namespace {

using gfx::BackendPlan;
using gfx::CpuFrame;
using gfx::RenderBackend;

struct DisplayState {
  SDL_Window* window = nullptr;
  std::unique_ptr<DrawableBackend> backend;
  PixelSize scene;  // the animation's own drawing area, in the desktop's units: the window's size
  // CPU back-end: what puts its frames on the window (the X11 shared image, the window
  // system's own presenter, SDL's renderer, or SDL's window surface)...
  std::unique_ptr<FramePresenter> presenter;
  // ...and, when it is the X11 shared image or the Wayland buffers, that presenter as such.
  WindowPresenter* x11 = nullptr;
  BufferPresenter* buffers = nullptr;
  // What the drawing layer draws through: `backend` while the window can be seen.
  std::unique_ptr<gfx::SeenOnlyBackend> seenOnly;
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

// SDL's window surface as the CPU back-end's presenter, where it holds every pixel of
// the window (X11 without the shared image, and the like).
class SurfacePresenter final : public FramePresenter {
 public:
  explicit SurfacePresenter(SDL_Window* window) : window_(window) {}
  void Present(const CpuFrame& frame) override { PresentCpuFrameInWindow(window_, frame, presentedSurface_); }
  void ShowAgain() override {
    if (presentedSurface_ != nullptr) SDL_UpdateWindowSurface(window_);
  }
  void RepaintNext() override { presentedSurface_ = nullptr; }

 private:
  SDL_Window* window_;
  // The surface the last frame went into, so that a new surface (SDL makes one again
  // after some window changes) gets the whole frame.
  SDL_Surface* presentedSurface_ = nullptr;
};

void PresentCpuFrame(const CpuFrame& frame) { display.presenter->Present(frame); }

// The window lost what it showed: show the last frame again.
void ShowSurfaceAgain() {
  if (display.presenter != nullptr) display.presenter->ShowAgain();
}

// Minimised, unmapped (SDL's flags) or, on X11, wholly covered: no pixel would show.
bool WindowCanBeSeen() {
  const Uint32 flags = SDL_GetWindowFlags(display.window);
  if ((flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0) return false;
  return display.x11 == nullptr || !display.x11->FullyCovered();
}

// At the start of every frame: whether it is drawn at all, and if so, the X11 image it
// is drawn into is free of the last present.
bool StartFrame() {
  if (!WindowCanBeSeen()) return false;
  if (display.x11 != nullptr) display.x11->BeforeDrawing();
  return true;
}

// Seen again after frames that were never drawn: the window shows an old frame or
// nothing, so the next present is the whole frame.
void RepaintWholeFrame() {
  if (display.presenter != nullptr) display.presenter->RepaintNext();
}

// The window's drawable in pixels now; nothing while it has none (minimised).
std::optional<PixelSize> DrawableSize() {
  PixelSize size;
  if (!WindowPixelSize(size.width, size.height)) return std::nullopt;
  return size;
}

// What the window shows when the output's scale is 1: its size in the desktop's units.
PixelSize DrawableOrScene() {
  return DrawableSize().value_or(display.scene);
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

// Where the CPU back-end's frames go: the window system's own presenter or SDL's
// renderer where the window surface would hold fewer pixels than the window has, else
// the window surface (made black). False, with the reason in `why`, when none serves.
bool PrepareCpuPresenting(SDL_Window* window, std::string& why) {
  std::string whyNotX11;  // not a failure: the other ways serve everywhere else
  const PixelSize size = DrawableOrScene();
  if (auto x11 = CreateX11Presenter(window, size.width, size.height, whyNotX11)) {
    display.x11 = x11.get();
    display.presenter = std::move(x11);
    return true;
  }
  display.presenter = CreateNativePresenter(window, why);
  if (display.presenter != nullptr) return true;
  if (!why.empty()) return false;
  if (auto buffers = CreateBufferPresenter(window)) {
    display.buffers = buffers.get();
    display.presenter = std::move(buffers);
    return true;
  }
  if (!HasNativeFramebuffer()) {
    display.presenter = CreateTexturePresenter(window, why);
    return display.presenter != nullptr;
  }
  SDL_Surface* surface = CpuWindowSurface(window, why);
  if (surface == nullptr) return false;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  display.presenter = std::make_unique<SurfacePresenter>(window);
  return true;
}

// A CPU back-end drawing `size` pixels onto the window. The X11 image has the window's
// size for good (an X11 window of SDL's has as many pixels as the window, and this one
// is never resized): none of another size.
std::unique_ptr<RenderBackend> CreateCpuFrame(PixelSize size) {
  if (display.buffers != nullptr) {
    std::string why;  // none of this size: the frame keeps the size it has
    if (!display.buffers->UseSize(size.width, size.height, why)) return nullptr;
    return gfx::CreateCpuBackendInBuffers([] { return display.buffers->NextFrameMemory(); }, size.width,
                                          size.height, PresentCpuFrame);
  }
  if (display.x11 != nullptr) {
    std::uint32_t* image = display.x11->PixelsOfSize(size.width, size.height);
    if (image == nullptr) return nullptr;
    return gfx::CreateCpuBackendInMemory(image, size.width, size.height, PresentCpuFrame);
  }
  return gfx::CreateCpuBackend(size.width, size.height, PresentCpuFrame);
}

std::unique_ptr<DrawableBackend> CreateCpuWindowBackend(SDL_Window* window, std::string& why) {
  if (!PrepareCpuPresenting(window, why)) return nullptr;
  const PixelSize size = DrawableOrScene();
  auto backend = CreateCpuFrame(size);
  if (backend == nullptr) {
    why = "the CPU back-end cannot start";
    return nullptr;
  }
  // A new size needs a new frame; the old one's pixels are of no use at another scale.
  auto remake = [](RenderBackend&, PixelSize newSize) { return CreateCpuFrame(newSize); };
  return std::make_unique<DrawableBackend>(std::move(backend), size, display.scene,
                                           DrawableSize, remake);
}

// SDL's renderer draws at the drawable's size by itself; only the view follows it.
std::unique_ptr<DrawableBackend> WrapGpuBackend(std::unique_ptr<RenderBackend> gpu) {
  return std::make_unique<DrawableBackend>(std::move(gpu), DrawableOrScene(),
                                           display.scene, DrawableSize, DrawableBackend::Remake{});
}

// The GPU back-end when the plan allows and SDL can make it, else the CPU one.
std::unique_ptr<DrawableBackend> CreateWindowBackend(SDL_Window* window, const BackendPlan& plan,
                                                     std::string& why) {
  if (plan.tryGpu) {
    std::string gpuWhy;
    auto gpu = gfx::CreateGpuBackend(window, plan.driver, gpuWhy);
    // Software OpenGL only copies what the CPU back-end draws directly.
    if (gpu != nullptr && gfx::KeepGpuBackend(plan, gfx::GpuBackendIsHardware(*gpu))) return WrapGpuBackend(std::move(gpu));
  }
  return CreateCpuWindowBackend(window, why);
}

// SDL's renderer lost its device: the GPU back-end makes its textures again.
void ForgetLostTextures() {
  if (display.backend != nullptr) gfx::GpuDeviceReset(display.backend->Inner());
}

// Lets go of the back-end (and the presenter's renderer) before its window goes.
void ReleaseBackend() {
  gfx::SetRenderBackend(nullptr);
  display.seenOnly.reset();
  display.backend.reset();
  display.x11 = nullptr;
  display.buffers = nullptr;
  display.presenter.reset();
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
  display.scene = PixelSize{width, height};
  SetWindowListener({ShowSurfaceAgain, ForgetLostTextures, ReleaseBackend});

  display.backend = CreateWindowBackend(window, plan, why);
  if (display.backend == nullptr) {
    CloseDisplay();
    return false;
  }
  display.seenOnly = std::make_unique<gfx::SeenOnlyBackend>(*display.backend, StartFrame, RepaintWholeFrame);
  gfx::SetRenderBackend(display.seenOnly.get());
  ShowWindow();
  // Both buffers black before the first frame (each clear fits the view to the window's
  // pixels, which a Wayland window learns only once it is shown on an output).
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
