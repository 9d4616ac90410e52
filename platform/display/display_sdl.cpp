// The display on SDL: the one place where a window meets the drawing back-ends, with one
// set of rules for the program's window and the screensaver's. It chooses the back-end
// (SDL's renderer on graphics hardware, otherwise our CPU rasteriser) and installs it in
// the drawing layer behind two others: one that keeps it drawing at the window's pixel
// size (which a high-density output makes larger than the window, and which changes when
// the window moves to another output or is resized), and one that drops whole frames
// while the window cannot be seen. The CPU back-end's finished frames go, at the loop's
// present step, to the window's presenter.
#include "platform/display/display.h"

#include <SDL.h>

#include <memory>
#include <new>
#include <optional>
#include <string>

#include "gfx/backends/cpu.h"
#include "gfx/backends/gpu.h"
#include "gfx/graphics.h"
#include "platform/core/events.h"
#include "platform/display/backend_choice.h"
#include "platform/display/connection_loss.h"
#include "platform/display/display_window.h"
#include "platform/display/drawable_backend.h"
#include "platform/display/events_sdl.h"
#include "platform/display/presenter.h"
#include "platform/display/seen_only.h"
#include "platform/display/window_sdl.h"

namespace platform {
namespace {

using gfx::RenderBackend;

// The most pixels a frame is drawn at: 512 MiB of 32-bit pixels, enough for a desktop of
// three 8K screens side by side. A window may be far larger (X allows 32767 x 32767, a
// 4 GiB frame); such a frame is never asked for, whether the machine could give it or not.
constexpr long long kMaxFramePixels = 1LL << 27;

bool WithinFrameLimit(PixelSize size) {
  return static_cast<long long>(size.width) * size.height <= kMaxFramePixels;
}

struct DisplayState {
  std::unique_ptr<DisplayWindow> window;
  PixelSize scene;  // the animation's own drawing area
  // The CPU back-end's presenter (none for SDL's renderer, which presents itself)...
  std::unique_ptr<Presenter> presenter;
  // ...and the CPU back-end drawing now, owned by `drawable`.
  gfx::CpuBackend* cpu = nullptr;
  PixelSize cpuSize;  // the pixels `cpu` draws
  DrawableBackend* drawable = nullptr;  // owned by `seenOnly`
  // What the drawing layer draws through: `drawable` while the window can be seen.
  std::unique_ptr<SeenOnlyBackend> seenOnly;
};

std::string appTitle;
DisplayState display;

// The window lost what it showed: show the last frame again.
void ShowAgain() {
  if (display.presenter != nullptr) display.presenter->ShowAgain();
}

// SDL's renderer lost its device: the GPU back-end makes its textures again.
void ForgetLostTextures() {
  if (display.drawable != nullptr) gfx::GpuDeviceReset(display.drawable->Inner());
}

// Where the presenter owns the frame's memory, the memory this frame is drawn into, given
// to the CPU back-end (the same each time, or buffers taking turns with the window
// system): false when there is none now.
bool GiveFrameMemory() {
  if (display.presenter == nullptr || display.cpu == nullptr || !display.presenter->OwnsFrameMemory()) return true;
  const gfx::CpuFrame frame = display.cpu->FinishedFrame();
  std::uint32_t* memory = display.presenter->FrameMemory(frame.width, frame.height);
  if (memory == nullptr) return false;
  display.cpu->DrawInto(memory);
  return true;
}

// At the start of every frame: whether it is drawn at all. Not while the window is gone,
// hidden, minimised or (as its presenter may tell) wholly covered or without a buffer
// free to draw in; the presenter may also wait here until its memory is free of the
// last present.
bool StartFrame() {
  if (display.window->Gone()) return false;
  const Uint32 flags = SDL_GetWindowFlags(display.window->Sdl());
  if ((flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0) return false;
  return display.presenter == nullptr || (display.presenter->ReadyForFrame() && GiveFrameMemory());
}

// Seen again after frames that were never drawn: the window shows an old frame or
// nothing, so the next present is the whole frame.
void RepaintWholeFrame() {
  if (display.presenter != nullptr) display.presenter->RepaintNext();
}

// The CPU back-end's finished frame to the presenter.
void HandOverCpuFrame() {
  if (display.presenter != nullptr && display.cpu != nullptr) display.presenter->Present(display.cpu->FinishedFrame());
}

std::optional<PixelSize> DrawableSize() { return display.window->DrawableSize(); }

// What the window shows when it has no drawable yet: the scene's size.
PixelSize DrawableOrScene() { return DrawableSize().value_or(display.scene); }

// A CPU back-end drawing `size` pixels for the presenter: into the presenter's memory
// when it owns the frame's memory, else into its own. nullptr when memory of that size
// cannot be had now; the back-end drawing now then keeps drawing into its own memory,
// which a presenter that owns it is asked for again.
std::unique_ptr<RenderBackend> CreateCpuFrame(PixelSize size) {
  if (!WithinFrameLimit(size)) return nullptr;
  const bool presenterMemory = display.presenter->OwnsFrameMemory();
  std::unique_ptr<gfx::CpuBackend> cpu;
  try {
    if (presenterMemory) {
      cpu = gfx::CreateCpuBackendInMemory(display.presenter->FrameMemory(size.width, size.height), size.width,
                                          size.height);
    } else {
      cpu = gfx::CreateCpuBackend(size.width, size.height);
    }
  } catch (const std::bad_alloc&) {
    cpu = nullptr;  // too large for memory now: the frame keeps its size
  }
  if (cpu == nullptr) {
    if (presenterMemory && display.cpu != nullptr) {
      display.presenter->FrameMemory(display.cpuSize.width, display.cpuSize.height);
    }
    return nullptr;
  }
  display.cpu = cpu.get();
  display.cpuSize = size;
  return cpu;
}

std::unique_ptr<DrawableBackend> CreateCpuWindowBackend(std::string& why) {
  const PixelSize size = DrawableOrScene();
  display.presenter = CreatePresenter(display.window->Sdl(), size.width, size.height, why);
  if (display.presenter == nullptr) return nullptr;
  auto cpu = CreateCpuFrame(size);
  if (cpu == nullptr) {
    why = "the CPU back-end cannot start";
    return nullptr;
  }
  // A new size needs a new frame; the old one's pixels are of no use at another scale.
  auto remake = [](RenderBackend&, PixelSize newSize) { return CreateCpuFrame(newSize); };
  return std::make_unique<DrawableBackend>(std::move(cpu), size, display.scene, DrawableSize, remake);
}

// The GPU back-end when the plan allows and SDL can make it, else the CPU one. SDL's
// renderer draws at the drawable's size by itself; only the view follows it.
std::unique_ptr<DrawableBackend> CreateWindowBackend(const BackendPlan& plan, std::string& why) {
  if (plan.tryGpu) {
    std::string gpuWhy;
    auto gpu = gfx::CreateGpuBackend(display.window->Sdl(), plan.driver, gpuWhy);
    // Software OpenGL only copies what the CPU back-end draws directly.
    if (gpu != nullptr && KeepGpuBackend(plan, gfx::GpuBackendIsHardware(*gpu))) {
      return std::make_unique<DrawableBackend>(std::move(gpu), DrawableOrScene(), display.scene, DrawableSize,
                                               DrawableBackend::Remake{});
    }
  }
  return CreateCpuWindowBackend(why);
}

// The window by the plan for SDL's render-driver setting; without OpenGL at all, a
// window for the CPU back-end.
std::unique_ptr<DisplayWindow> OpenWindowFor(BackendPlan& plan, const WindowOpener& open, std::string& why) {
  auto window = open(plan.windowNeedsGl, why);
  if (window == nullptr && plan.windowNeedsGl) {
    plan = PlanBackend("software");
    window = open(false, why);
  }
  return window;
}

}  // namespace

std::optional<PixelSize> DisplayWindow::DrawableSize() const {
  // A minimised window has no client area; SDL would give its size in the desktop's units.
  if ((SDL_GetWindowFlags(Sdl()) & SDL_WINDOW_MINIMIZED) != 0) return std::nullopt;
  PixelSize size;
  SDL_GetWindowSizeInPixels(Sdl(), &size.width, &size.height);
  if (size.width <= 0 || size.height <= 0) return std::nullopt;
  return size;
}

bool OpenDisplayOn(const WindowOpener& open, PixelSize scene, std::string& why) {
  if (display.window != nullptr) {
    why = "the display is open already";
    return false;
  }
  if (LoopEventSource() == nullptr) {
    why = "the platform has not started";
    return false;
  }
  BackendPlan plan = PlanBackend(SDL_GetHint(SDL_HINT_RENDER_DRIVER), HasGraphicsDevice());
  display.window = OpenWindowFor(plan, open, why);
  if (display.window == nullptr) return false;
  WatchConnectionOf(display.window->Sdl());
  display.scene = scene;
  if (const PixelSize size = DrawableOrScene(); !WithinFrameLimit(size)) {
    why = "the window is " + std::to_string(size.width) + " x " + std::to_string(size.height) +
          " pixels, more than the " + std::to_string(kMaxFramePixels / 1000000) + " million a frame may have";
    CloseDisplay();
    return false;
  }
  SetWindowHandlers({ShowAgain, ForgetLostTextures});
  std::unique_ptr<DrawableBackend> drawable = CreateWindowBackend(plan, why);
  if (drawable == nullptr) {
    CloseDisplay();
    return false;
  }
  display.drawable = drawable.get();
  display.seenOnly = std::make_unique<SeenOnlyBackend>(std::move(drawable), StartFrame, RepaintWholeFrame);
  gfx::SetRenderBackend(display.seenOnly.get());
  display.window->Show();
  // Both buffers black before the first frame (each clear fits the view to the window's
  // pixels, which a Wayland window learns only once it is shown on an output).
  for (int buffer = 0; buffer < 2; ++buffer) {
    if (!GiveFrameMemory()) break;
    display.drawable->Clear(0, 0, 0);
    display.drawable->FinishFrame();
    HandOverCpuFrame();
  }
  return true;
}

void SetAppTitle(const std::string& title) { appTitle = title; }

const std::string& AppTitle() { return appTitle; }

bool OpenDisplay(int width, int height, std::string& why) {
  const auto open = [width, height](bool forOpenGl, std::string& reason) {
    return OpenProgramWindow(appTitle, width, height, forOpenGl, reason);
  };
  return OpenDisplayOn(open, PixelSize{width, height}, why);
}

void EndFrame() {
  if (display.seenOnly == nullptr) return;
  display.seenOnly->FinishFrame();
  if (display.seenOnly->Seen()) HandOverCpuFrame();
}

void CloseDisplay() {
  // What draws into the window, and the presenter whose memory it may draw into, go
  // first: SDL destroys a window's renderer with it.
  gfx::SetRenderBackend(nullptr);
  display.drawable = nullptr;
  display.cpu = nullptr;
  display.seenOnly.reset();
  display.presenter.reset();
  SetWindowHandlers({});
  display.window.reset();
}

}  // namespace platform
