// The screensaver's windows on SDL and X11: a foreign X window taken over with
// SDL_CreateWindowFrom and watched on SDL's own X connection (size, exposure,
// destruction; its errors after destruction swallowed), or an own resizable or
// full-screen window; the display opened on it.
#include "platform/display/saver_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>

#include "platform/core/process_start.h"
#include "platform/display/display_sdl.h"
#include "platform/display/late_wake_ups.h"
#include "platform/display/window_manager_hints.h"

namespace platform {
namespace {

// Written by the X error handler and the event watch, both on the loop thread (SDL
// pumps X events there); atomic because SDL also calls watches from timer threads.
std::atomic<unsigned long> watchedWindow{0};
std::atomic<bool> windowGone{false};
// An X error about the watched window, not yet told apart: the window gone, or a request
// the server refused on a window that still exists. Its description, made in the handler.
std::atomic<bool> windowErrorPending{false};
char windowErrorText[256] = "";
// The window exists and the server refused a request on it: drawing into it has failed.
bool windowFailed = false;
std::string windowFailure;
XErrorHandler previousErrorHandler = nullptr;
constexpr int kFirstExtensionError = 128;  // error codes below are the core protocol's

// Requests on a window its owner has destroyed fail with BadWindow or BadDrawable (the
// frame's image put, SDL's own calls), or with an extension's own error for it (GLX's
// GLXBadDrawable from the OpenGL renderer's buffer swap).
bool IsExtensionError(const XErrorEvent& error) { return error.error_code >= kFirstExtensionError; }

// "request 150.11 on window 0x200001: BadMatch (invalid parameter attributes)", the error
// as Xlib names it, written where the handler can write without allocating.
void DescribeWindowError(::Display* display, const XErrorEvent& error) {
  char name[160] = "";
  XGetErrorText(display, error.error_code, name, sizeof name);
  SDL_snprintf(windowErrorText, sizeof windowErrorText, "request %d.%d on window 0x%lx: %s", error.request_code,
               error.minor_code, error.resourceid, name);
}

// Any error about the watched window is noted here and told apart at the next frame
// (SettleWindowError), on a connection of its own: a handler may send nothing on the
// connection whose error it handles. Anything else goes to the handler that was there
// before, which reports it.
int OnXError(::Display* display, XErrorEvent* error) {
  const unsigned long watched = watchedWindow.load();
  const bool drawableGone =
      error->error_code == BadWindow || error->error_code == BadDrawable || IsExtensionError(*error);
  // Once it is gone, what was made for it may not exist either (a graphics context whose
  // creation failed with the window, freed later), nor match what remains.
  const bool madeForIt = drawableGone || error->error_code == BadGC || error->error_code == BadMatch;
  if (windowGone && madeForIt) return 0;
  if (watched != 0 && error->resourceid == watched) {
    if (!windowErrorPending.exchange(true)) DescribeWindowError(display, *error);
    return 0;
  }
  return previousErrorHandler != nullptr ? previousErrorHandler(display, error) : 0;
}

// Whether `window` exists, asked on a connection of its own. Its error, if it does not,
// reaches OnXError too.
bool WindowExists(unsigned long window) {
  ::Display* probe = XOpenDisplay(nullptr);
  if (probe == nullptr) return false;  // no server left to draw on either
  XWindowAttributes attributes{};
  const bool found = XGetWindowAttributes(probe, window, &attributes) != 0;
  XCloseDisplay(probe);
  return found;
}

// Tells a noted error apart: the window gone (its owner destroyed it while we drew), or a
// failure while it still exists, which the saver must report rather than end quietly.
void SettleWindowError() {
  if (!windowErrorPending || windowGone || windowFailed) return;
  const bool exists = WindowExists(watchedWindow.load());
  if (exists) {
    windowFailed = true;
    windowFailure = std::string("the X server refused ") + windowErrorText;
  } else {
    windowGone = true;
  }
  windowErrorPending = false;  // including the probe's own error
}

void InstallErrorHandler() {
  if (previousErrorHandler == nullptr) previousErrorHandler = XSetErrorHandler(OnXError);
}

// The window's size, or false when there is no such window. Asked on a connection of
// its own, before SDL touches the window, so a wrong id ends in a message, not a crash.
bool ForeignWindowSize(unsigned long& window, int& width, int& height, std::string& why) {
  ::Display* probe = XOpenDisplay(nullptr);
  if (probe == nullptr) {
    why = DescriptorsExhausted().value_or("cannot reach the X display");
    return false;
  }
  if (window == 0) window = DefaultRootWindow(probe);
  watchedWindow = window;
  XWindowAttributes attributes{};
  const bool found = XGetWindowAttributes(probe, window, &attributes) != 0;
  XCloseDisplay(probe);
  windowGone = windowErrorPending = false;  // the probe's own error, if any, is answered here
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

// A window of another program, drawn into at whatever size it has.
class ForeignWindow final : public SdlWindow {
 public:
  ForeignWindow(SDL_Window* window, SDL_Window* wakeWindow, unsigned long xWindow, int width, int height)
      : window_(window), wakeWindow_(wakeWindow), xWindow_(xWindow), width_(width), height_(height) {}

  ~ForeignWindow() override {
    SDL_DelEventWatch(Watch, this);
    // SDL's wait for events wakes itself through a window of ours with a message on a
    // second connection, which may reach the X server after the window is gone. (SDL lets
    // go of a foreign window without destroying it.)
    for (SDL_Window* window : {window_, wakeWindow_}) {
      if (window == nullptr) continue;
      SettleBeforeDestroying(window);
      SDL_DestroyWindow(window);
    }
    // Errors of requests still on their way are answered while our handler is in place.
    if (connection_ != nullptr) XSync(connection_, False);
  }

  ForeignWindow(const ForeignWindow&) = delete;
  ForeignWindow& operator=(const ForeignWindow&) = delete;

  // Structure (size, destruction) and exposure events of the window, added to whatever
  // this connection selected already; never its buttons, which the window's owner holds
  // (selecting them would fail with BadAccess). False, with the reason, when it cannot
  // be watched or went meanwhile.
  bool WatchEvents(std::string& why) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
      why = "the window is not an X11 window";
      return false;
    }
    connection_ = info.info.x11.display;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(connection_, xWindow_, &attributes) == 0) {
      why = "the window went away";
      return false;
    }
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_AddEventWatch(Watch, this);
    XSelectInput(connection_, xWindow_, attributes.your_event_mask | StructureNotifyMask | ExposureMask);
    XSync(connection_, False);
    SettleWindowError();
    return !windowGone && !windowFailed;
  }

  SDL_Window* Sdl() const override { return window_; }

  // As the window's owner last set it: SDL's own idea of a foreign window's size lags.
  std::optional<PixelSize> DrawableSize() const override {
    const int width = width_, height = height_;
    if (width <= 0 || height <= 0) return std::nullopt;
    return PixelSize{width, height};
  }

  // Gone, or failed: either way nothing more is drawn into it.
  bool Gone() const override {
    SettleWindowError();
    return windowGone || windowFailed;
  }

 private:
  // X events of the window, which SDL hands over as system events (SDL tells the display
  // of its exposures itself).
  static int SDLCALL Watch(void* self, SDL_Event* event) {
    if (event->type != SDL_SYSWMEVENT || event->syswm.msg == nullptr ||
        event->syswm.msg->subsystem != SDL_SYSWM_X11) {
      return 0;
    }
    static_cast<ForeignWindow*>(self)->Take(event->syswm.msg->msg.x11.event);
    return 0;
  }

  void Take(const XEvent& x) {
    switch (x.type) {
      case DestroyNotify:
        if (x.xdestroywindow.window == xWindow_) windowGone = true;
        break;
      case ConfigureNotify:
        if (x.xconfigure.window == xWindow_) {
          width_ = x.xconfigure.width;
          height_ = x.xconfigure.height;
        }
        break;
      default:
        break;
    }
  }

  SDL_Window* window_;
  // SDL ends its event wait by sending a message to its newest window, and a message to
  // a foreign window goes to that window's owner: this hidden window of our own, made
  // after the foreign one, receives them instead.
  SDL_Window* wakeWindow_;
  unsigned long xWindow_;
  ::Display* connection_ = nullptr;  // SDL's own X connection, once watched
  // Written by the watch, which SDL also calls from its timer threads.
  std::atomic<int> width_, height_;
};

// Our own window, resizable or covering the screen.
class OwnWindow final : public SdlWindow {
 public:
  explicit OwnWindow(SDL_Window* window) : window_(window) {}
  ~OwnWindow() override {
    SettleBeforeDestroying(window_);
    SDL_DestroyWindow(window_);
  }
  OwnWindow(const OwnWindow&) = delete;
  OwnWindow& operator=(const OwnWindow&) = delete;

  SDL_Window* Sdl() const override { return window_; }

 private:
  SDL_Window* window_;
};

std::unique_ptr<SdlWindow> OpenForeignWindow(std::uint64_t id, bool forOpenGl, std::string& why) {
  InstallErrorHandler();
  unsigned long xWindow = static_cast<unsigned long>(id);
  int width = 0, height = 0;
  if (!ForeignWindowSize(xWindow, width, height, why)) return nullptr;
  // SDL's OpenGL renderer can draw into a foreign window only when told it may.
  SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, forOpenGl ? "1" : "0");
  SDL_Window* window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(xWindow)));
  if (window == nullptr) {
    why = SDL_GetError();
    return nullptr;
  }
  SDL_Window* wakeWindow = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
  if (wakeWindow == nullptr) why = SDL_GetError();
  auto foreign = std::make_unique<ForeignWindow>(window, wakeWindow, xWindow, width, height);
  if (wakeWindow == nullptr || !foreign->WatchEvents(why)) return nullptr;
  return foreign;
}

std::unique_ptr<SdlWindow> OpenOwnWindow(const SaverWindowRequest& request, bool forOpenGl, std::string& why) {
  const Uint32 flags = SDL_WINDOW_RESIZABLE | (request.kind == SaverWindowKind::FullScreen
                                                   ? Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP}
                                                   : Uint32{0}) |
                       (forOpenGl ? Uint32{SDL_WINDOW_OPENGL} : Uint32{0});
  SDL_Window* window = SDL_CreateWindow(request.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        request.width, request.height, flags);
  if (window == nullptr) {
    why = SDL_GetError();
    return nullptr;
  }
  SetWindowIcon(window, request.icon.get());
  NameWindowClass(window);
  return std::make_unique<OwnWindow>(window);
}

}  // namespace

std::unique_ptr<Display> OpenSaverDisplay(const SaverWindowRequest& request, std::string& why) {
  const auto open = [&request](bool forOpenGl, std::string& reason) {
    if (request.kind == SaverWindowKind::Foreign) return OpenForeignWindow(request.windowId, forOpenGl, reason);
    return OpenOwnWindow(request, forOpenGl, reason);
  };
  return OpenDisplayOn(open, PixelSize{request.width, request.height}, why);
}

bool SaverWindowGone() {
  SettleWindowError();
  return windowGone;
}

bool SaverWindowFailed(std::string& why) {
  SettleWindowError();
  if (windowFailed) why = windowFailure;
  return windowFailed;
}

bool SaverInputEnded() { return false; }  // the screensaver daemon ends us

}  // namespace platform
