// Opening the display on SDL: the window by the back-end plan for SDL's render-driver
// setting, SDL's renderer kept on graphics hardware (else our CPU rasteriser, with the
// presenter the factory picks for the window), the window's events led to the display,
// and both buffers black before the first frame. The frame rules are the display's own
// (display.cpp).
#include "platform/display/display_sdl.h"

#include <SDL.h>

#include <memory>
#include <string>

#include "gfx/backends/gpu.h"
#include "gfx/graphics.h"
#include "platform/core/events.h"
#include "platform/display/backend_choice.h"
#include "platform/display/connection_loss.h"
#include "platform/display/events_sdl.h"
#include "platform/display/presenter.h"

namespace platform {
namespace {

// The display on an SDL window, which the window's events reach while it is open.
class SdlDisplay final : public Display {
 public:
  SdlDisplay(std::unique_ptr<SdlWindow> window, PixelSize scene, std::unique_ptr<gfx::RenderBackend> gpu)
      : Display(std::move(window), scene, std::move(gpu)) {}
  SdlDisplay(std::unique_ptr<SdlWindow> window, PixelSize scene, std::unique_ptr<Presenter> presenter)
      : Display(std::move(window), scene, std::move(presenter)) {}
  ~SdlDisplay() override { SetEventDisplay(nullptr); }
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;

  bool Open(std::string& why) {
    if (!Start(why)) return false;
    SetEventDisplay(this);
    return true;
  }
};

// SDL's renderer when the plan allows, SDL can make it and, unless a driver was named, it
// draws on graphics hardware (software OpenGL only copies what the CPU back-end draws
// directly); else the CPU back-end with the window's presenter.
std::unique_ptr<SdlDisplay> DisplayFor(const BackendPlan& plan, std::unique_ptr<SdlWindow> window, PixelSize scene,
                                       std::string& why) {
  if (plan.tryGpu) {
    std::string gpuWhy;
    auto gpu = gfx::CreateGpuBackend(window->Sdl(), plan.driver, gpuWhy);
    if (gpu != nullptr && KeepGpuBackend(plan, gfx::GpuBackendIsHardware(*gpu))) {
      return std::make_unique<SdlDisplay>(std::move(window), scene, std::move(gpu));
    }
  }
  const PixelSize size = window->DrawableSize().value_or(scene);
  auto presenter = CreatePresenter(window->Sdl(), size.width, size.height, why);
  if (presenter == nullptr) return nullptr;
  return std::make_unique<SdlDisplay>(std::move(window), scene, std::move(presenter));
}

// The window by the plan for SDL's render-driver setting; without OpenGL at all, a
// window for the CPU back-end.
std::unique_ptr<SdlWindow> OpenWindowFor(BackendPlan& plan, const WindowOpener& open, std::string& why) {
  auto window = open(plan.windowNeedsGl, why);
  if (window == nullptr && plan.windowNeedsGl) {
    plan = PlanBackend("software");
    window = open(false, why);
  }
  return window;
}

}  // namespace

std::unique_ptr<Display> OpenDisplayOn(const WindowOpener& open, PixelSize scene, std::string& why) {
  if (EventDisplay() != nullptr) {
    why = "the display is open already";
    return nullptr;
  }
  if (LoopEventSource() == nullptr) {
    why = "the platform has not started";
    return nullptr;
  }
  BackendPlan plan = PlanBackend(SDL_GetHint(SDL_HINT_RENDER_DRIVER), HasGraphicsDevice());
  std::unique_ptr<SdlWindow> window = OpenWindowFor(plan, open, why);
  if (window == nullptr) return nullptr;
  WatchConnectionOf(window->Sdl());
  if (!WithinFrameLimit(window->DrawableSize().value_or(scene), why)) return nullptr;
  std::unique_ptr<SdlDisplay> display = DisplayFor(plan, std::move(window), scene, why);
  if (display == nullptr || !display->Open(why)) return nullptr;
  display->Window().Show();
  // Both buffers black before the first frame (each frame fits the view to the window's
  // pixels, which a Wayland window learns only once it is shown on an output).
  for (int buffer = 0; buffer < 2; ++buffer) {
    if (!display->BeginFrame()) break;
    gfx::ClearScreen();
    display->EndFrame();
  }
  return display;
}

std::unique_ptr<Display> OpenDisplay(const std::string& title, int width, int height, std::string& why) {
  const auto open = [&title, width, height](bool forOpenGl, std::string& reason) {
    return OpenProgramWindow(title, width, height, forOpenGl, reason);
  };
  return OpenDisplayOn(open, PixelSize{width, height}, why);
}

}  // namespace platform
