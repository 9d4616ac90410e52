// The screensaver's windows on Windows. Full screen (/s): the scene on the primary
// monitor, letterboxed there by the display, every other monitor covered by a black
// window; the cursor hidden; a key, a mouse button or the mouse moved beyond its slack
// ends it. Preview (/p): a child window of ours filling the given window's client area,
// followed as it changes size, gone when that window goes. Our own resizable window is
// not offered here.
#include "platform/display/saver_window.h"

#include <SDL.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/saver_input.h"
#include "platform/display/display_sdl.h"

namespace platform {
namespace {

constexpr wchar_t kPreviewClass[] = L"LumoraPreview";
constexpr wchar_t kCoverClass[] = L"LumoraCover";

SaverInputRule inputRule;  // the full-screen saver's end, fed on the loop thread
bool endOnInput = false;
bool windowGone = false;

void MouseAtCursor() {
  POINT at{};
  if (GetCursorPos(&at)) inputRule.MouseAt(at.x, at.y);
}

// Input to the scene's window, as SDL queues it.
int SDLCALL WatchInput(void*, SDL_Event* event) {
  switch (event->type) {
    case SDL_KEYDOWN:
      inputRule.KeyPressed();
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL:
      inputRule.ButtonPressed();
      break;
    case SDL_MOUSEMOTION:
      MouseAtCursor();
      break;
    default:
      break;
  }
  return 0;
}

// The black windows over the other monitors: input to them counts as to the scene's.
LRESULT CALLBACK CoverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETCURSOR:
      SetCursor(nullptr);
      return TRUE;
    case WM_MOUSEMOVE:
      MouseAtCursor();
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      inputRule.KeyPressed();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
      inputRule.ButtonPressed();
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

bool RegisterClassOnce(const wchar_t* name, WNDPROC procedure) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExW(GetModuleHandleW(nullptr), name, &existing)) return true;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = name;
  return RegisterClassExW(&windowClass) != 0;
}

// Black topmost windows over every monitor but the primary one, where the scene is.
std::vector<HWND> CoverOtherMonitors() {
  std::vector<HWND> covers;
  if (!RegisterClassOnce(kCoverClass, CoverProc)) return covers;
  for (int index = 1; index < SDL_GetNumVideoDisplays(); ++index) {  // SDL lists the primary first
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(index, &bounds) != 0) continue;
    HWND cover = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kCoverClass, L"", WS_POPUP | WS_VISIBLE,
                                 bounds.x, bounds.y, bounds.w, bounds.h, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    if (cover != nullptr) covers.push_back(cover);
  }
  return covers;
}

// The scene's window over the primary monitor, the black ones over the rest.
class FullScreenWindows final : public SdlWindow {
 public:
  FullScreenWindows(SDL_Window* window, std::vector<HWND> covers) : window_(window), covers_(std::move(covers)) {
    SDL_ShowCursor(SDL_DISABLE);
    MouseAtCursor();  // where the mouse starts
    // The program's event source leaves the mouse out of the queue; here it matters. The
    // loop's own queue drops what it does not read.
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEWHEEL}) SDL_EventState(type, SDL_ENABLE);
    SDL_AddEventWatch(WatchInput, nullptr);
    endOnInput = true;
  }
  ~FullScreenWindows() override {
    endOnInput = false;
    SDL_DelEventWatch(WatchInput, nullptr);
    SDL_DestroyWindow(window_);
    for (HWND cover : covers_) DestroyWindow(cover);
  }
  FullScreenWindows(const FullScreenWindows&) = delete;
  FullScreenWindows& operator=(const FullScreenWindows&) = delete;

  SDL_Window* Sdl() const override { return window_; }

 private:
  SDL_Window* window_;
  std::vector<HWND> covers_;
};

// A child of the preview's window, filling its client area.
class PreviewWindow final : public SdlWindow {
 public:
  PreviewWindow(SDL_Window* window, HWND child, HWND parent) : window_(window), child_(child), parent_(parent) {}
  ~PreviewWindow() override {
    SDL_DestroyWindow(window_);  // lets go of the child without destroying it
    if (IsWindow(child_)) DestroyWindow(child_);
  }
  PreviewWindow(const PreviewWindow&) = delete;
  PreviewWindow& operator=(const PreviewWindow&) = delete;

  SDL_Window* Sdl() const override { return window_; }

  std::optional<PixelSize> DrawableSize() const override {
    if (Gone()) return std::nullopt;
    RECT area{};
    GetClientRect(parent_, &area);
    RECT mine{};
    GetClientRect(child_, &mine);
    if (mine.right != area.right || mine.bottom != area.bottom) {
      SetWindowPos(child_, nullptr, 0, 0, area.right, area.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (area.right <= 0 || area.bottom <= 0) return std::nullopt;
    return PixelSize{area.right, area.bottom};
  }

  // Destroying the preview's window destroys ours with it; either way we are done.
  bool Gone() const override {
    if (!windowGone && (!IsWindow(parent_) || !IsWindow(child_))) windowGone = true;
    return windowGone;
  }

 private:
  SDL_Window* window_;
  HWND child_;
  HWND parent_;
};

std::unique_ptr<SdlWindow> OpenPreview(std::uint64_t id, std::string& why) {
  HWND parent = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id));
  if (!IsWindow(parent)) {
    char text[40];
    SDL_snprintf(text, sizeof text, "there is no window %llu", static_cast<unsigned long long>(id));
    why = text;
    return nullptr;
  }
  if (!RegisterClassOnce(kPreviewClass, DefWindowProcW)) {
    why = "cannot register the preview's window class";
    return nullptr;
  }
  RECT area{};
  GetClientRect(parent, &area);
  HWND child = CreateWindowExW(0, kPreviewClass, L"", WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 0, area.right,
                               area.bottom, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (child == nullptr) {
    windowGone = !IsWindow(parent);  // closed while we were setting up
    why = "cannot make a window inside the preview";
    return nullptr;
  }
  SDL_Window* window = SDL_CreateWindowFrom(child);
  if (window == nullptr) {
    why = SDL_GetError();
    DestroyWindow(child);
    return nullptr;
  }
  return std::make_unique<PreviewWindow>(window, child, parent);
}

std::unique_ptr<SdlWindow> OpenFullScreen(const SaverWindowRequest& request, bool forOpenGl, std::string& why) {
  const Uint32 flags = SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALWAYS_ON_TOP |
                       (forOpenGl ? Uint32{SDL_WINDOW_OPENGL} : Uint32{0});
  SDL_Window* window = SDL_CreateWindow(request.title.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                                        SDL_WINDOWPOS_CENTERED_DISPLAY(0), request.width, request.height, flags);
  if (window == nullptr) {
    why = SDL_GetError();
    return nullptr;
  }
  return std::make_unique<FullScreenWindows>(window, CoverOtherMonitors());
}

}  // namespace

std::unique_ptr<Display> OpenSaverDisplay(const SaverWindowRequest& request, std::string& why) {
  if (request.kind == SaverWindowKind::Own) {
    why = "the screensaver runs full screen or in a preview on Windows";
    return nullptr;
  }
  // A setting of the user's; SDL_RENDER_DRIVER in the environment still wins.
  if (request.drawWithProcessor) SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
  const auto open = [&request](bool forOpenGl, std::string& reason) -> std::unique_ptr<SdlWindow> {
    if (request.kind == SaverWindowKind::Foreign) return OpenPreview(request.windowId, reason);
    return OpenFullScreen(request, forOpenGl, reason);
  };
  return OpenDisplayOn(open, PixelSize{request.width, request.height}, why);
}

bool SaverWindowGone() { return windowGone; }

bool SaverInputEnded() { return endOnInput && inputRule.Ended(); }

// A window of ours that goes is the only way drawing ends here: Windows reports no
// refused request to a window that still exists.
bool SaverWindowFailed(std::string& /*why*/) { return false; }

}  // namespace platform
