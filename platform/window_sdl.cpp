// The window on SDL: the platform's start on a real display and the window's own life
// (made hidden, shown, closed). What draws in it is the display's business.
#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/events_sdl.h"
#include "platform/timer_resolution.h"
#include "platform/window_hints.h"
#include "platform/window_sdl.h"

namespace platform {
namespace {

// Screen position of the client area's top-left corner, in pixels.
constexpr int kClientLeft = 32;
constexpr int kClientTop = 32;
// SDL's stand-in video drivers, which show nothing on any screen.
constexpr const char* kScreenlessDrivers[] = {"offscreen", "dummy", "evdev"};

struct WindowState {
  SDL_Window* window = nullptr;
  SDL_Cursor* cursor = nullptr;
  WindowListener listener;
};

std::string appTitle;
std::string appId;
std::unique_ptr<WindowEventSource> loopEvents;
WindowState programWindow;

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
  if (WaylandNamed()) {
    const std::string error = SDL_GetError();
    return std::string("no Wayland compositor answers at \"") + SDL_getenv("WAYLAND_DISPLAY") + "\"" +
           (error.empty() ? "" : " (" + error + ")");
  }
  return "no display is set (DISPLAY is empty)";
}

// SDL reads the window's class and app id from the environment when its video starts;
// a value the user set stays.
void ExportAppId() {
  if (appId.empty()) return;
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", appId.c_str(), 0);
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", appId.c_str(), 0);
}

// On Windows the program declares itself aware of each monitor's DPI (its manifest does
// too), so the system never stretches its window's pixels; SDL then keeps the window's
// size and position in the desktop's units (96 DPI) and gives the client area's pixels
// as the drawable. Other video drivers ignore both hints.
void AskForPerMonitorDpi() {
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_SCALING, "1");
}

// SDL's video on a real display. A driver named in SDL_VIDEODRIVER is taken as it is.
bool StartVideo(std::string& why) {
  ExportAppId();
  AskForPerMonitorDpi();
  if (!IsSet("SDL_VIDEODRIVER")) {
    const std::string drivers = ReachableVideoDrivers();
    if (drivers.empty()) {
      why = NoDisplayReason();
      return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  ForgiveLateWakeUps();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    why = IsSet("SDL_VIDEODRIVER") ? std::string(SDL_GetError()) : NoDisplayReason();
    SDL_Quit();
    return false;
  }
  return true;
}

}  // namespace

bool StartPlatform(std::string& why) {
  if (loopEvents != nullptr) return true;
  if (!StartVideo(why)) return false;
  loopEvents = CreateSdlEventSource();
  SetLoopEventSource(loopEvents.get());
  RaiseTimerResolution();  // the frame timer's 16 ms must not be rounded up to a coarser tick
  return true;
}

void SetAppTitle(const std::string& title) { appTitle = title; }

void SetAppId(const std::string& id) { appId = id; }

SDL_Window* OpenWindow(int width, int height, bool forOpenGl, std::string& why) {
  if (loopEvents == nullptr) {
    why = "the platform has not started";
    return nullptr;
  }
  if (programWindow.window != nullptr) {
    why = "the display is open already";
    return nullptr;
  }
  const Uint32 flags =
      SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI | (forOpenGl ? Uint32{SDL_WINDOW_OPENGL} : Uint32{0});
  SDL_Window* window = SDL_CreateWindow(appTitle.c_str(), kClientLeft, kClientTop, width, height, flags);
  if (window == nullptr) {
    const std::string error = SDL_GetError();
    why = std::string("SDL's ") + SDL_GetCurrentVideoDriver() + " video made no window" +
          (error.empty() ? std::string(" and gave no reason") : ": " + error);
    return nullptr;
  }
  programWindow.window = window;
  ApplyWindowManagerHints(window);
  programWindow.cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  if (programWindow.cursor != nullptr) SDL_SetCursor(programWindow.cursor);
  return window;
}

bool WindowPixelSize(int& width, int& height) {
  SDL_Window* window = programWindow.window;
  // A minimised window has no client area; SDL would give its size in the desktop's units.
  if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0) return false;
  SDL_GetWindowSizeInPixels(window, &width, &height);
  return width > 0 && height > 0;
}

void ShowWindow() {
  SDL_Window* window = programWindow.window;
  if (window == nullptr) return;
  SDL_ShowWindow(window);
  // The fixed size as a minimum and maximum: SDL tells Wayland nothing of a window that
  // cannot be resized, and can tell it only once the window is shown. A compositor then
  // floats the window at this size instead of tiling it to another.
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  SDL_SetWindowMinimumSize(window, width, height);
  SDL_SetWindowMaximumSize(window, width, height);
}

void SetWindowListener(WindowListener listener) {
  programWindow.listener = std::move(listener);
  if (loopEvents != nullptr) {
    loopEvents->SetWindowHandlers({programWindow.listener.exposed, programWindow.listener.deviceReset});
  }
}

void CloseWindow() {
  if (programWindow.window == nullptr) return;
  // SDL destroys a window's renderer with it: whatever draws there goes first.
  if (programWindow.listener.closing) programWindow.listener.closing();
  SetWindowListener({});
  SettleBeforeDestroying(programWindow.window);
  SDL_DestroyWindow(programWindow.window);
  programWindow.window = nullptr;
  if (programWindow.cursor != nullptr) SDL_FreeCursor(programWindow.cursor);
  programWindow.cursor = nullptr;
}

void StopPlatform() {
  CloseWindow();
  if (loopEvents == nullptr) return;
  SetLoopEventSource(nullptr);
  loopEvents.reset();
  SDL_Quit();
  RestoreTimerResolution();
}

}  // namespace platform
