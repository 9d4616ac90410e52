// The CPU back-end's frames on Windows through GDI: a top-down 32-bit DIB section of the
// frame's size, which has the frame's very pixel layout (0x00RRGGBB, blue first in
// memory), filled where the frame changed and copied into the client area with BitBlt.
// SDL's own window surface is as large as the window in the desktop's units, which on a
// display above 96 DPI is fewer pixels than the client area has.
#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

#include <cstring>

#include "platform/display/presenters.h"

namespace platform {
namespace {

constexpr int kBytesPerPixel = 4;

HWND NativeWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WINDOWS) return nullptr;
  return info.info.win.window;
}

class GdiPresenter final : public Presenter {
 public:
  GdiPresenter(HWND window, HDC windowDc, HDC memoryDc)
      : window_(window), windowDc_(windowDc), memoryDc_(memoryDc) {}
  ~GdiPresenter() override {
    ReleaseBitmap();
    DeleteDC(memoryDc_);
    ReleaseDC(window_, windowDc_);
  }
  GdiPresenter(const GdiPresenter&) = delete;
  GdiPresenter& operator=(const GdiPresenter&) = delete;

  void Present(const gfx::CpuFrame& frame) override {
    const bool whole = bitmap_ == nullptr || frame.width != width_ || frame.height != height_;
    if (whole && !MakeBitmap(frame.width, frame.height)) return;
    GdiFlush();  // GDI may still be reading the section
    if (whole) {
      CopyAndShow(frame, gfx::Rect{0, 0, frame.width, frame.height});
    } else {
      for (const gfx::Rect& rect : frame.dirty) CopyAndShow(frame, rect);
    }
  }

  void ShowAgain() override {
    if (bitmap_ == nullptr) return;
    BitBlt(windowDc_, 0, 0, width_, height_, memoryDc_, 0, 0, SRCCOPY);
  }

 private:
  bool MakeBitmap(int width, int height) {
    ReleaseBitmap();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(windowDc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap_ == nullptr) return false;
    previous_ = SelectObject(memoryDc_, bitmap_);
    bits_ = static_cast<std::uint32_t*>(bits);
    width_ = width;
    height_ = height;
    return true;
  }

  void ReleaseBitmap() {
    if (bitmap_ == nullptr) return;
    SelectObject(memoryDc_, previous_);
    DeleteObject(bitmap_);
    bitmap_ = nullptr;
  }

  void CopyAndShow(const gfx::CpuFrame& frame, const gfx::Rect& rect) {
    for (int row = rect.y; row < rect.y + rect.height; ++row) {
      std::memcpy(bits_ + static_cast<std::ptrdiff_t>(row) * width_ + rect.x,
                  frame.pixels + static_cast<std::ptrdiff_t>(row) * frame.pitch + rect.x,
                  static_cast<std::size_t>(rect.width) * kBytesPerPixel);
    }
    BitBlt(windowDc_, rect.x, rect.y, rect.width, rect.height, memoryDc_, rect.x, rect.y, SRCCOPY);
  }

  HWND window_;
  HDC windowDc_;
  HDC memoryDc_;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  std::uint32_t* bits_ = nullptr;
  int width_ = 0, height_ = 0;
};

}  // namespace

std::unique_ptr<Presenter> CreateSystemPresenter(SDL_Window* window, int /*width*/, int /*height*/,
                                                 std::string& why) {
  HWND hwnd = NativeWindow(window);
  HDC windowDc = hwnd != nullptr ? GetDC(hwnd) : nullptr;
  HDC memoryDc = windowDc != nullptr ? CreateCompatibleDC(windowDc) : nullptr;
  if (memoryDc == nullptr) {
    if (windowDc != nullptr) ReleaseDC(hwnd, windowDc);
    why = "no surface to draw in: Windows gave no device context for the window";
    return nullptr;
  }
  return std::make_unique<GdiPresenter>(hwnd, windowDc, memoryDc);
}

}  // namespace platform
