// A window's destruction on X11 made safe from SDL's wake-up messages still on their way.
#include "platform/display/late_wake_ups.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <array>
#include <atomic>

namespace platform {
namespace {

// Windows of ours destroyed so far (a run has one or two), for the error handler, which
// runs on whichever thread reads the reply.
std::array<std::atomic<unsigned long>, 4> destroyedWindows{};
std::atomic<XErrorHandler> previousErrorHandler{nullptr};

bool WasDestroyed(unsigned long window) {
  for (const auto& destroyed : destroyedWindows) {
    if (destroyed.load() == window) return true;
  }
  return false;
}

void NoteDestroyed(unsigned long window) {
  for (auto& slot : destroyedWindows) {
    unsigned long empty = 0;
    if (slot.load() == window || slot.compare_exchange_strong(empty, window)) return;
  }
}

// SDL's wake-up is a message sent to the window on a second connection; the X server may
// take it after the window is gone (a loaded server serves its clients in its own order,
// whatever round trip came first on ours), and answers with BadWindow. It meant only to
// wake a wait that is over. Any other error goes to the handler that was there before.
int ForgiveWakeUpsOfDestroyedWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent && WasDestroyed(error->resourceid)) {
    return 0;
  }
  const XErrorHandler previous = previousErrorHandler.load();
  return previous != nullptr ? previous(display, error) : 0;
}

}  // namespace

void ForgiveLateWakeUps() {
  if (previousErrorHandler.load() == nullptr) previousErrorHandler = XSetErrorHandler(ForgiveWakeUpsOfDestroyedWindows);
}

void SettleBeforeDestroying(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  NoteDestroyed(info.info.x11.window);
  // Most wake-ups still on their way are taken before this round trip's answer.
  XSync(info.info.x11.display, False);
}

}  // namespace platform
