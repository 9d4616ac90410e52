// Window-manager hints on Windows: a window style with caption, system menu and close box
// but no minimise or maximise box and no sizing border, and the client area placed
// exactly where the window was created, whatever frame the new style has.
#include "platform/window_hints.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

namespace platform {
namespace {

// What SDL may have given the window that it must not have.
constexpr LONG_PTR kRemovedStyle = WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME;

HWND NativeWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WINDOWS) return nullptr;
  return info.info.win.window;
}

// The outer rectangle of a window of `style` whose client area is `client`.
RECT FrameAround(HWND hwnd, RECT client) {
  const auto style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_EXSTYLE));
  AdjustWindowRectEx(&client, style, GetMenu(hwnd) != nullptr, exStyle);
  return client;
}

}  // namespace

void ApplyWindowManagerHints(SDL_Window* window) {
  HWND hwnd = NativeWindow(window);
  if (hwnd == nullptr) return;
  SetWindowLongPtr(hwnd, GWL_STYLE, GetWindowLongPtr(hwnd, GWL_STYLE) & ~kRemovedStyle);

  // SDL keeps the client position and size the window was created with.
  int x = 0, y = 0, width = 0, height = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &width, &height);
  const RECT frame = FrameAround(hwnd, RECT{x, y, x + width, y + height});
  // SWP_FRAMECHANGED makes Windows take the new style's frame into account.
  SetWindowPos(hwnd, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
               SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
}

}  // namespace platform
