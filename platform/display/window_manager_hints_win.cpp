// Window-manager hints on Windows: a window style with caption, system menu and close box
// but no minimise or maximise box and no sizing border, and the client area placed
// exactly where the window was created, whatever frame the new style has.
#include "platform/display/window_manager_hints.h"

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

// Windows 10's calls for the frame at a window's own DPI; older systems lack them.
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);

template <typename Fn>
Fn User32Function(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

// The outer rectangle of a window of `style` whose client area is `client`, with the
// frame's size at the window's DPI (the program is aware of each monitor's DPI).
RECT FrameAround(HWND hwnd, RECT client) {
  const auto style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_EXSTYLE));
  const BOOL menu = GetMenu(hwnd) != nullptr;
  static const auto adjustForDpi = User32Function<AdjustWindowRectExForDpiFn>("AdjustWindowRectExForDpi");
  static const auto dpiForWindow = User32Function<GetDpiForWindowFn>("GetDpiForWindow");
  if (adjustForDpi != nullptr && dpiForWindow != nullptr) {
    adjustForDpi(&client, style, menu, exStyle, dpiForWindow(hwnd));
  } else {
    AdjustWindowRectEx(&client, style, menu, exStyle);
  }
  return client;
}

// Where SDL put the client area, in pixels: SDL's own position and size are in the
// desktop's units, which above 96 DPI are fewer.
RECT ClientOnScreen(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  return RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}

}  // namespace

void ApplyWindowManagerHints(SDL_Window* window) {
  HWND hwnd = NativeWindow(window);
  if (hwnd == nullptr) return;
  // The client area stays where SDL made it, with the size it made it.
  const RECT client = ClientOnScreen(hwnd);
  SetWindowLongPtr(hwnd, GWL_STYLE, GetWindowLongPtr(hwnd, GWL_STYLE) & ~kRemovedStyle);
  const RECT frame = FrameAround(hwnd, client);
  // SWP_FRAMECHANGED makes Windows take the new style's frame into account.
  SetWindowPos(hwnd, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
               SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
}

// SDL on Windows shows the window where its client area was made.
void PlaceClientArea(SDL_Window* /*window*/, int /*x*/, int /*y*/) {}

void NameWindowClass(SDL_Window* /*window*/) {}

}  // namespace platform
