// The platform on SDL: its start on a real display (the video driver that can reach a
// screen, the loop's event source, the timer resolution) and its stop.
#include "platform/display/platform_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/events.h"
#include "platform/core/process_start.h"
#include "platform/core/watchdog.h"
#include "platform/display/connection_loss.h"
#include "platform/display/events_sdl.h"
#include "platform/core/timer_resolution.h"
#include "platform/display/late_wake_ups.h"
#include "platform/display/x11_visuals.h"

namespace platform {
namespace {

// SDL's stand-in video drivers, which show nothing on any screen.
constexpr const char* kScreenlessDrivers[] = {"offscreen", "dummy", "evdev"};

// How long a display server has to answer the connection: a loaded machine's or a
// distant one's take a fraction of this.
constexpr std::chrono::seconds kConnectLimit{10};

// From this SDL release on (SDL3 too), a Wayland window that asks for no OpenGL gets no
// EGL surface: on Wayland our window then loads no OpenGL, costs about what it does on
// X11, and is drawn at each output's own scale without a round trip through XWayland.
// Before it, every Wayland window loads OpenGL, and X11 is the lighter of the two.
constexpr int kNativeWaylandSdl = SDL_VERSIONNUM(2, 30, 0);

// Hints of SDL3, which under SDL2's name (sdl2-compat) presets both for programs written
// for SDL 2 and which Lumora is better without: Wayland windows sized in the output's
// pixels rather than the desktop's units (at scale 2 a window of a quarter the area, its
// pixels stretched), and window operations that wait for the window manager (with it, a
// window minimised as it appears came back at once, seen under openbox). SDL 2 knows
// neither.
constexpr const char* kWaylandScaleToDisplayHint = "SDL_VIDEO_WAYLAND_SCALE_TO_DISPLAY";
constexpr const char* kSyncWindowOperationsHint = "SDL_VIDEO_SYNC_WINDOW_OPERATIONS";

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

// Whether SDL, as linked at run time (which may be SDL3 under SDL2's name), gives Wayland
// windows without OpenGL no EGL surface.
bool WaylandIsNative() {
  SDL_version linked;
  SDL_GetVersion(&linked);
  return SDL_VERSIONNUM(linked.major, linked.minor, linked.patch) >= kNativeWaylandSdl;
}

// SDL's video drivers that could reach a screen from this environment, comma-separated:
// SDL's order, but for the one of X11 and Wayland that suits this SDL better, which comes
// first. Another program's window is an X11 one, which Wayland cannot reach. Without this
// list SDL would end on a stand-in driver, and would ask Wayland's library for a
// compositor that no variable names, which complains on stderr.
std::string ReachableVideoDrivers(WindowOwner owner) {
  std::vector<std::string> reachable;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* driver = SDL_GetVideoDriver(i);
    if (driver == nullptr || IsScreenlessDriver(driver)) continue;
    if (std::strcmp(driver, "x11") == 0 && !IsSet("DISPLAY")) continue;
    if (std::strcmp(driver, "wayland") == 0 && (owner == WindowOwner::Foreign || !WaylandNamed())) continue;
    reachable.emplace_back(driver);
  }
  const std::string preferred = WaylandIsNative() ? "wayland" : "x11";
  std::stable_partition(reachable.begin(), reachable.end(),
                        [&preferred](const std::string& driver) { return driver == preferred; });
  std::string drivers;
  for (const std::string& driver : reachable) drivers += (drivers.empty() ? "" : ",") + driver;
  return drivers;
}

// Why no real display could be reached: a display that does not answer, unless this
// process could not have opened a connection to it at all.
std::string NoDisplayReason() {
  if (const std::optional<std::string> exhausted = DescriptorsExhausted()) return *exhausted;
  if (IsSet("DISPLAY")) return std::string("no X display answers at \"") + SDL_getenv("DISPLAY") + "\"";
  if (WaylandNamed()) {
    const std::string error = SDL_GetError();
    return std::string("no Wayland compositor answers at \"") + SDL_getenv("WAYLAND_DISPLAY") + "\"" +
           (error.empty() ? "" : " (" + error + ")");
  }
  return "no display is set (DISPLAY is empty)";
}

#if !defined(_WIN32)
// Why the connection is given up on: the server SDL tries first, as the drivers' order
// has it, does not answer.
std::string NotAnswering(const std::string& drivers) {
  const bool wayland = drivers.starts_with("wayland");
  const char* named = SDL_getenv(wayland ? "WAYLAND_DISPLAY" : "DISPLAY");
  return std::string(program_invocation_short_name) + ": cannot open the display: " +
         (wayland ? "the Wayland compositor at \"" : "the X server at \"") + (named != nullptr ? named : "") +
         "\" does not answer (waited " + std::to_string(kConnectLimit.count()) + " s)";
}
#endif

// SIGTERM and SIGINT end the loop as a close request does, and the process within a
// second when the loop is held up by the display. SDL's own handlers would only queue
// the request.
void AnswerQuitSignals() {
#if !defined(_WIN32)
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  EndOnQuitSignals(
      [] {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
      },
      0);
#endif
}

// SDL reads the window's class and app id from the environment when its video starts;
// a value the user set stays.
void ExportAppId(const std::string& appId) {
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

// Our windows as SDL 2 makes them, under SDL3 too. Through the environment, which SDL3
// puts before the presets sdl2-compat makes as SDL starts; a value the user set stays.
// SDL's own messages only when critical, as SDL 2 has them: SDL3 also writes its errors
// (a compositor gone), which our one line says already.
void AskSdl3ForSdl2Windows() {
  SDL_setenv(kWaylandScaleToDisplayHint, "0", 0);
  SDL_setenv(kSyncWindowOperationsHint, "0", 0);
  SDL_LogSetAllPriority(SDL_LOG_PRIORITY_CRITICAL);
}

// Whether SDL's video would start on X11: the first driver it will try.
bool StartsOnX11(const std::string& drivers) { return drivers.substr(0, drivers.find(',')) == "x11"; }

// SDL's video on a real display. A driver named in SDL_VIDEODRIVER is taken as it is.
bool StartVideo(const std::string& appId, WindowOwner owner, std::string& why) {
  ExportAppId(appId);
  AskForPerMonitorDpi();
  LetTheScreensaverRun();
  AskSdl3ForSdl2Windows();
  std::string drivers = IsSet("SDL_VIDEODRIVER") ? SDL_getenv("SDL_VIDEODRIVER") : ReachableVideoDrivers(owner);
  if (!IsSet("SDL_VIDEODRIVER")) {
    if (drivers.empty()) {
      why = NoDisplayReason();
      return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  ForgiveLateWakeUps();
  int started = 0;
  {
#if !defined(_WIN32)
    const Deadline deadline(kConnectLimit, NotAnswering(drivers));
#endif
    if (StartsOnX11(drivers) && !X11DisplayCanShowFrames(why)) return false;
    started = SDL_Init(SDL_INIT_VIDEO);
  }
  if (started != 0) {
    why = IsSet("SDL_VIDEODRIVER") ? std::string(SDL_GetError()) : NoDisplayReason();
    SDL_Quit();
    return false;
  }
  WatchDisplayConnections();
  return true;
}

}  // namespace

bool StartPlatform(const std::string& appId, std::string& why, WindowOwner owner) {
  if (loopEvents != nullptr) return true;
  AnswerQuitSignals();
  if (!StartVideo(appId, owner, why)) return false;
  loopEvents = CreateSdlEventSource();
  SetLoopEventSource(loopEvents.get());
  RaiseTimerResolution();  // the frame timer's 16 ms must not be rounded up to a coarser tick
  return true;
}

void StopPlatform() {
  if (loopEvents == nullptr) return;
  SetLoopEventSource(nullptr);
  loopEvents.reset();
  SDL_Quit();
  RestoreTimerResolution();
}

}  // namespace platform
