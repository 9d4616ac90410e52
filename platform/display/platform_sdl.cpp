// The platform on SDL: its start on a real display (the video driver that can reach a
// screen, the loop's event source, the timer resolution) and its stop.
#include "platform/display/platform_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "platform/core/events.h"
#include "platform/display/events_sdl.h"
#include "platform/display/timer_resolution.h"
#include "platform/display/late_wake_ups.h"

namespace platform {
namespace {

// SDL's stand-in video drivers, which show nothing on any screen.
constexpr const char* kScreenlessDrivers[] = {"offscreen", "dummy", "evdev"};

std::string appId;
std::unique_ptr<EventSource> loopEvents;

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

// Left to itself, SDL holds the desktop's screensaver off while its video runs (an
// inhibit on the session bus, Wayland's idle inhibitor, X11's screensaver reset). Lumora
// is something to look at, and a screensaver itself: the screen blanks and locks when its
// user set it to, whatever the environment asks of SDL.
void LetTheScreensaverRun() {
  SDL_SetHintWithPriority(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1", SDL_HINT_OVERRIDE);
}

// SDL's video on a real display. A driver named in SDL_VIDEODRIVER is taken as it is.
bool StartVideo(std::string& why) {
  ExportAppId();
  AskForPerMonitorDpi();
  LetTheScreensaverRun();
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

void SetAppId(const std::string& id) { appId = id; }

void StopPlatform() {
  if (loopEvents == nullptr) return;
  SetLoopEventSource(nullptr);
  loopEvents.reset();
  SDL_Quit();
  RestoreTimerResolution();
}

}  // namespace platform
