// The screensaver's display on SDL and X11: a foreign X window taken over with
// SDL_CreateWindowFrom and watched on SDL's own X connection (size, exposure,
// destruction; its errors after destruction swallowed), or an own resizable or
// full-screen window; SDL's renderer on graphics hardware (as the program chooses it),
// else the CPU back-end sized to the drawing area, presented through the window surface
// as the program's display does, or on Wayland drawn into the window's wl_shm buffers
// (SDL's renderer where the compositor takes none).
#include "platform/saver_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdint>
#include <memory>
#include <new>

#include "gfx/backends/choice.h"
#include "gfx/backends/cpu.h"
#include "gfx/backends/gpu.h"
#include "gfx/graphics.h"
#include "platform/display_sdl.h"
#include "platform/frame_presenter_sdl.h"
#include "platform/present_wayland.h"

namespace platform {
namespace {

struct SaverDisplay {
  SDL_Window* window = nullptr;
  bool foreign = false;
  // SDL ends its event wait by sending a message to its newest window, and a message to
  // a foreign window goes to that window's owner: this hidden window of our own, made
  // after the foreign one, receives them instead.
  SDL_Window* wakeWindow = nullptr;
  Display* connection = nullptr;  // SDL's own X connection
  gfx::BackendPlan plan;  // whether to try SDL's renderer (graphics hardware, or one named)
  std::unique_ptr<gfx::RenderBackend> backend;
  bool gpu = false;           // the back-end is SDL's renderer, which follows the window itself
  int width = 0, height = 0;  // the drawing area the back-end was installed for, pixels
  // The window surface the last frame went into: a new one gets the whole frame.
  SDL_Surface* presentedSurface = nullptr;
  // Where the window takes no pixels from memory (Wayland): our buffers when the
  // compositor takes them, else SDL's renderer; `buffers` is the first as such.
  std::unique_ptr<FramePresenter> presenter;
  BufferPresenter* buffers = nullptr;
};

SaverDisplay saver;

// Written by the X error handler and the event watch, both on the loop thread (SDL
// pumps X events there); atomic because SDL also calls watches from timer threads.
std::atomic<unsigned long> watchedWindow{0};
std::atomic<bool> windowGone{false};
std::atomic<bool> exposed{false};
std::atomic<int> foreignWidth{0}, foreignHeight{0};
XErrorHandler previousErrorHandler = nullptr;
constexpr int kFirstExtensionError = 128;  // error codes below are the core protocol's

// Requests on a window its owner has destroyed fail with BadWindow or BadDrawable (the
// frame's image put, SDL's own calls), or with an extension's own error for it (GLX's
// GLXBadDrawable from the OpenGL renderer's buffer swap): they mean "gone", not a fault.
// Anything else goes to the handler that was there before, which reports it.
bool IsExtensionError(const XErrorEvent& error) { return error.error_code >= kFirstExtensionError; }

int OnXError(Display* display, XErrorEvent* error) {
  const unsigned long watched = watchedWindow.load();
  const bool aboutWindow = watched != 0 && error->resourceid == watched;
  const bool drawableGone =
      error->error_code == BadWindow || error->error_code == BadDrawable || IsExtensionError(*error);
  if (aboutWindow && drawableGone) {
    windowGone = true;
    return 0;
  }
  // Once it is gone, what was made for it may not exist either (a graphics context whose
  // creation failed with the window, freed later), nor match what remains.
  const bool madeForIt = drawableGone || error->error_code == BadGC || error->error_code == BadMatch;
  if (windowGone && madeForIt) return 0;
  return previousErrorHandler != nullptr ? previousErrorHandler(display, error) : 0;
}

void InstallErrorHandler() {
  if (previousErrorHandler == nullptr) previousErrorHandler = XSetErrorHandler(OnXError);
}

// X events of the foreign window, which SDL hands over as system events.
int SDLCALL WatchForeignWindow(void*, SDL_Event* event) {
  if (event->type != SDL_SYSWMEVENT || event->syswm.msg == nullptr ||
      event->syswm.msg->subsystem != SDL_SYSWM_X11) {
    return 0;
  }
  const XEvent& x = event->syswm.msg->msg.x11.event;
  const unsigned long watched = watchedWindow.load();
  switch (x.type) {
    case DestroyNotify:
      if (x.xdestroywindow.window == watched) windowGone = true;
      break;
    case ConfigureNotify:
      if (x.xconfigure.window == watched) {
        foreignWidth = x.xconfigure.width;
        foreignHeight = x.xconfigure.height;
      }
      break;
    case Expose:
      if (x.xexpose.window == watched) exposed = true;
      break;
    default:
      break;
  }
  return 0;
}

// The window's size, or false when there is no such window. Asked on a connection of
// its own, before SDL touches the window, so a wrong id ends in a message, not a crash.
bool ForeignWindowSize(unsigned long& window, int& width, int& height, std::string& why) {
  Display* probe = XOpenDisplay(nullptr);
  if (probe == nullptr) {
    why = "cannot reach the X display";
    return false;
  }
  if (window == 0) window = DefaultRootWindow(probe);
  watchedWindow = window;
  XWindowAttributes attributes{};
  const bool found = XGetWindowAttributes(probe, window, &attributes) != 0;
  XCloseDisplay(probe);
  windowGone = false;  // the probe's own error, if any, is answered here
  if (!found) {
    char id[32];
    SDL_snprintf(id, sizeof id, "0x%lx", window);
    why = std::string("there is no window ") + id;
    return false;
  }
  width = attributes.width;
  height = attributes.height;
  return true;
}

// Structure (size, destruction) and exposure events of the foreign window, added to
// whatever this connection selected already; never its buttons, which the window's
// owner holds (selecting them would fail with BadAccess).
bool WatchWindowEvents(SDL_Window* window, unsigned long xWindow, std::string& why) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    why = "the window is not an X11 window";
    return false;
  }
  saver.connection = info.info.x11.display;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(saver.connection, xWindow, &attributes) == 0) {
    why = "the window went away";
    return false;
  }
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_AddEventWatch(WatchForeignWindow, nullptr);
  XSelectInput(saver.connection, xWindow, attributes.your_event_mask | StructureNotifyMask | ExposureMask);
  XSync(saver.connection, False);
  return !windowGone;
}

bool OpenForeignWindow(std::uint64_t id, std::string& why) {
  InstallErrorHandler();
  unsigned long xWindow = static_cast<unsigned long>(id);
  int width = 0, height = 0;
  if (!ForeignWindowSize(xWindow, width, height, why)) return false;
  foreignWidth = width;
  foreignHeight = height;
  // SDL's OpenGL renderer can draw into a foreign window only when told it may.
  SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, saver.plan.windowNeedsGl ? "1" : "0");
  saver.window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(xWindow)));
  if (saver.window == nullptr) {
    why = SDL_GetError();
    return false;
  }
  saver.foreign = true;
  saver.wakeWindow = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
  if (saver.wakeWindow == nullptr) {
    why = SDL_GetError();
    return false;
  }
  return WatchWindowEvents(saver.window, xWindow, why);
}

bool OpenOwnWindow(const std::string& title, bool fullScreen, std::string& why) {
  constexpr int kOpeningWidth = 800, kOpeningHeight = 600;  // the scene's own size, pixels
  const Uint32 flags = SDL_WINDOW_RESIZABLE | (fullScreen ? Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP} : Uint32{0});
  const auto create = [&](Uint32 extra) {
    return SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kOpeningWidth,
                            kOpeningHeight, flags | extra);
  };
  saver.window = create(saver.plan.windowNeedsGl ? Uint32{SDL_WINDOW_OPENGL} : Uint32{0});
  if (saver.window == nullptr && saver.plan.windowNeedsGl) {
    saver.plan = gfx::PlanBackend("software");  // no OpenGL here at all: draw on the CPU
    saver.window = create(0);
  }
  if (saver.window == nullptr) {
    why = SDL_GetError();
    return false;
  }
  return true;
}

// Presents into the window while it is there; an exposure asks for the whole frame.
void PresentCpuFrame(const gfx::CpuFrame& frame) {
  if (windowGone || saver.window == nullptr) return;
  if (saver.presenter != nullptr) {
    saver.presenter->Present(frame);
    return;
  }
  if (exposed.exchange(false)) saver.presentedSurface = nullptr;
  PresentCpuFrameInWindow(saver.window, frame, saver.presentedSurface);
}

// What the CPU back-end's frames go through when the window takes no pixels from memory:
// false, with the reason in `why`, when nothing can show them. Elsewhere SDL's window
// surface, which must exist.
bool PrepareCpuPresenting(std::string& why) {
  saver.presenter = CreateBufferPresenter(saver.window);
  saver.buffers = static_cast<BufferPresenter*>(saver.presenter.get());
  if (saver.presenter != nullptr) return true;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::strcmp(driver, "wayland") == 0) {
    saver.presenter = CreateTexturePresenter(saver.window, why);
    return saver.presenter != nullptr;
  }
  if (SDL_GetWindowSurface(saver.window) == nullptr) {
    why = std::string("no surface to draw in: ") + SDL_GetError();
    return false;
  }
  return true;
}

// A CPU back-end of width x height pixels for the window.
std::unique_ptr<gfx::RenderBackend> CreateCpuFrame(int width, int height) {
  auto present = [](const gfx::CpuFrame& frame) { PresentCpuFrame(frame); };
  if (saver.buffers != nullptr) {
    std::string why;  // none of this size: the caller draws into the smallest frame instead
    if (!saver.buffers->UseSize(width, height, why)) return nullptr;
    return gfx::CreateCpuBackendInBuffers([] { return saver.buffers->NextFrameMemory(); }, width, height, present);
  }
  return gfx::CreateCpuBackend(width, height, present);
}

void DrawingAreaSize(int& width, int& height) {
  if (saver.foreign) {
    width = foreignWidth;
    height = foreignHeight;
  } else {
    SDL_GetWindowSizeInPixels(saver.window, &width, &height);
  }
}

}  // namespace

bool OpenSaverDisplay(const SaverWindowRequest& request, std::string& why) {
  if (saver.window != nullptr) {
    why = "the display is open already";
    return false;
  }
  // Straight to the window system: no OpenGL texture between our frame and the window.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  saver.plan = gfx::PlanBackend(SDL_GetHint(SDL_HINT_RENDER_DRIVER), gfx::HasGraphicsDevice());
  const bool opened = request.kind == SaverWindowKind::Foreign
                          ? OpenForeignWindow(request.windowId, why)
                          : OpenOwnWindow(request.title, request.kind == SaverWindowKind::FullScreen, why);
  if (!opened || (!saver.plan.tryGpu && !PrepareCpuPresenting(why))) {
    CloseSaverDisplay();
    return false;
  }
  return true;
}

bool FollowDrawingAreaSize(int& width, int& height) {
  DrawingAreaSize(width, height);
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (saver.backend != nullptr && width == saver.width && height == saver.height) return false;
  saver.width = width;
  saver.height = height;
  if (saver.gpu) {
    gfx::SetRenderBackend(saver.backend.get());  // SDL's renderer has followed the window already
    return true;
  }
  gfx::SetRenderBackend(nullptr);
  saver.backend.reset();  // the old frame goes before the new one is made
  if (saver.plan.tryGpu) {
    std::string why;
    saver.backend = gfx::CreateGpuBackend(saver.window, saver.plan.driver, why);
    saver.gpu = saver.backend != nullptr && gfx::KeepGpuBackend(saver.plan, gfx::GpuBackendIsHardware(*saver.backend));
    if (saver.gpu) {
      gfx::SetRenderBackend(saver.backend.get());
      return true;
    }
    saver.backend.reset();
    saver.plan = gfx::PlanBackend("software");  // once refused, the CPU back-end from now on
    std::string unshown;  // nothing shows the frames then; the window stays as it is
    if (saver.presenter == nullptr) PrepareCpuPresenting(unshown);
  }
  try {
    saver.backend = CreateCpuFrame(width, height);
  } catch (const std::bad_alloc&) {
    saver.backend = nullptr;
  }
  if (saver.backend == nullptr) {
    // Too large to hold: draw into the smallest frame rather than nothing at all.
    width = height = 1;
    saver.backend = CreateCpuFrame(1, 1);
  }
  saver.presentedSurface = nullptr;
  if (saver.presenter != nullptr) saver.presenter->RepaintNext();
  gfx::SetRenderBackend(saver.backend.get());
  return true;
}

bool SaverWindowGone() { return windowGone; }

void CloseSaverDisplay() {
  gfx::SetRenderBackend(nullptr);
  saver.backend.reset();
  saver.buffers = nullptr;
  saver.presenter.reset();
  if (saver.foreign) SDL_DelEventWatch(WatchForeignWindow, nullptr);
  // SDL's wait for events wakes itself through a window of ours with a message on a
  // second connection: a round trip first, so that none is handled once the window is gone.
  if (saver.connection != nullptr) XSync(saver.connection, False);
  // SDL lets go of a foreign window without destroying it.
  if (saver.window != nullptr) SDL_DestroyWindow(saver.window);
  if (saver.wakeWindow != nullptr) SDL_DestroyWindow(saver.wakeWindow);
  // Errors of requests still on their way are answered while our handler is in place.
  if (saver.connection != nullptr) XSync(saver.connection, False);
  saver = SaverDisplay{};
}

}  // namespace platform
