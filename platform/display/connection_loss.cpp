// The end of a lost display connection on Linux: Xlib's fatal I/O error handler, and the
// error state of the Wayland connection SDL's window uses.
#include "platform/display/connection_loss.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>
#include <wayland-client.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

wl_display* watchedWayland = nullptr;
std::atomic<bool> ending{false};

// The one line, then the end: nothing more can be shown, and tidying up would only wait on
// the connection that is gone. Only the first caller speaks.
[[noreturn]] void EndWithLine(const std::string& what) {
  if (!ending.exchange(true)) {
    std::fflush(stdout);
    const std::string line = std::string(program_invocation_short_name) + ": " + what + " closed the connection\n";
    const ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
    (void)ignored;
  }
  _exit(1);
}

int OnXConnectionLost(Display* display) {
  const char* name = display != nullptr ? DisplayString(display) : nullptr;
  EndWithLine(std::string("the X server at ") + (name != nullptr ? name : "?"));
}

// libwayland's own words for a failed connection would come before ours.
void QuietWaylandLog(const char* /*format*/, va_list /*arguments*/) {}

}  // namespace

void WatchDisplayConnections() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return;
  if (std::string(driver) == "x11") XSetIOErrorHandler(OnXConnectionLost);
  if (std::string(driver) == "wayland") wl_log_set_handler_client(QuietWaylandLog);
}

void WatchConnectionOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_WAYLAND) {
    watchedWayland = info.info.wl.display;
  }
}

void EndIfConnectionLost() {
  if (watchedWayland == nullptr || wl_display_get_error(watchedWayland) == 0) return;
  const char* name = std::getenv("WAYLAND_DISPLAY");
  EndWithLine(std::string("the Wayland compositor at ") + (name != nullptr && *name != '\0' ? name : "wayland-0"));
}

}  // namespace platform
