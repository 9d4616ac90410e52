// Window-manager hints on X11: _MOTIF_WM_HINTS for the frame's buttons and functions,
// and static gravity so that a frame grows around the client area instead of moving it;
// the client area put back where it was made once SDL has shown the window; the desktop's
// id as the window's class name and class alike.
#include "platform/display/window_manager_hints.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace platform {
namespace {

// The Motif hints as window managers read them: five longs.
constexpr long kMwmHintsFunctions = 1L << 0;
constexpr long kMwmHintsDecorations = 1L << 1;
constexpr long kMwmFuncMove = 1L << 2;
constexpr long kMwmFuncClose = 1L << 5;
constexpr long kMwmDecorBorder = 1L << 1;
constexpr long kMwmDecorTitle = 1L << 3;
constexpr long kMwmDecorMenu = 1L << 4;
constexpr int kMwmHintsLength = 5;

void SetMotifHints(Display* display, Window window) {
  const long hints[kMwmHintsLength] = {kMwmHintsFunctions | kMwmHintsDecorations,
                                       kMwmFuncMove | kMwmFuncClose,
                                       kMwmDecorBorder | kMwmDecorTitle | kMwmDecorMenu, 0, 0};
  const Atom motifHints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display, window, motifHints, motifHints, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints), kMwmHintsLength);
}

// Keeps SDL's size and position hints and adds static gravity: the manager then puts
// its frame around the client area where it is, rather than the frame's corner there.
void SetStaticGravity(Display* display, Window window) {
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  long supplied = 0;
  if (XGetWMNormalHints(display, window, hints, &supplied) == 0) hints->flags = 0;
  hints->flags |= PWinGravity;
  hints->win_gravity = StaticGravity;
  XSetWMNormalHints(display, window, hints);
  XFree(hints);
}

// The class SDL was told (SDL_VIDEO_X11_WMCLASS, the desktop's id unless the user set
// another) as the window's class name too: SDL 2 sets both so, SDL3 names the instance
// after the program's file, and a desktop matching either should find its entry.
void SetClassHint(Display* display, Window window) {
  const char* wmClass = SDL_getenv("SDL_VIDEO_X11_WMCLASS");
  if (wmClass == nullptr || *wmClass == '\0') return;
  std::string name(wmClass), className(wmClass);
  XClassHint hint;
  hint.res_name = name.data();
  hint.res_class = className.data();
  XSetClassHint(display, window, &hint);
}

}  // namespace

void ApplyWindowManagerHints(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  SetMotifHints(info.info.x11.display, info.info.x11.window);
  SetStaticGravity(info.info.x11.display, info.info.x11.window);
  SetClassHint(info.info.x11.display, info.info.x11.window);
  XFlush(info.info.x11.display);
}

void NameWindowClass(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  SetClassHint(info.info.x11.display, info.info.x11.window);
  XFlush(info.info.x11.display);
}

void PlaceClientArea(SDL_Window* window, int x, int y) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  // With static gravity the position asked for is the client area's, frame or no frame.
  XMoveWindow(info.info.x11.display, info.info.x11.window, x, y);
  XFlush(info.info.x11.display);
}

}  // namespace platform
