// The page through the browser's DOM: the query, the viewport, putImageData on the canvas,
// the status line, focus, and the status object scripts read.
#include <emscripten/emscripten.h>

#include <vector>

#include "platform/web/page.h"

namespace platform::web {
namespace {

constexpr std::uint32_t kOpaque = 0xff000000u;  // alpha of a canvas pixel read as a little-endian word

// The browser's side of each operation.
// clang-format off
EM_JS(double, ViewportWidth, (), { return document.documentElement.clientWidth || window.innerWidth; });
EM_JS(double, ViewportHeight, (), { return document.documentElement.clientHeight || window.innerHeight; });
EM_JS(double, PixelRatio, (), { return window.devicePixelRatio || 1; });
EM_JS(void, SetCanvasPlace, (double left, double top, double width, double height), {
  const style = document.getElementById('canvas').style;
  style.transform = 'none';
  style.left = left + 'px';
  style.top = top + 'px';
  style.width = width + 'px';
  style.height = height + 'px';
});
// `rects` holds x, y, width, height for each of `count` rectangles of the RGBA frame.
EM_JS(void, PutRectsOnCanvas, (const std::uint32_t* rgba, int width, int height, const int* rects, int count), {
  const canvas = document.getElementById('canvas');
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  const context = canvas.getContext('2d', {alpha: false});
  const image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
  for (let i = 0, at = rects >> 2; i < count; ++i, at += 4) {
    context.putImageData(image, 0, 0, HEAP32[at], HEAP32[at + 1], HEAP32[at + 2], HEAP32[at + 3]);
  }
});
EM_JS(void, ShowErrorLine, (const char* line), { lumoraPageError(UTF8ToString(line)); });
EM_JS(void, FocusCanvas, (), {
  window.focus();
  document.getElementById('canvas').focus({preventScroll: true, focusVisible: false});
});
EM_JS(int, ReducedMotionWanted, (), {
  return window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches ? 1 : 0;
});
EM_JS(void, SetStatusObject, (int bodies, int moving, int finished), {
  Module.lumora = {bodies: bodies, moving: moving !== 0, finished: finished !== 0};
  if (typeof lumoraStatusChanged === 'function') lumoraStatusChanged(Module.lumora);
});
// clang-format on

// The canvas wants RGBA bytes; the frame is 0x00RRGGBB words. One rectangle's rows, into
// the same place of `rgba`, a frame-sized copy kept between frames.
void ToRgba(const gfx::CpuFrame& frame, const gfx::Rect& rect, std::uint32_t* rgba) {
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    const std::uint32_t* in = frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.pitch + rect.x;
    std::uint32_t* out = rgba + static_cast<std::ptrdiff_t>(y) * frame.width + rect.x;
    for (int x = 0; x < rect.width; ++x) {
      const std::uint32_t p = in[x];
      out[x] = ((p >> 16) & 0xffu) | (p & 0xff00u) | ((p & 0xffu) << 16) | kOpaque;
    }
  }
}

}  // namespace

std::string PageQuery() {
  const char* search = emscripten_run_script_string("String(window.location.search)");
  return search != nullptr ? search : "";
}

PageViewport ViewportNow() { return PageViewport{ViewportWidth(), ViewportHeight(), PixelRatio()}; }

void PlaceCanvas(double left, double top, double width, double height) { SetCanvasPlace(left, top, width, height); }

void ShowFrameOnCanvas(const gfx::CpuFrame& frame, bool whole) {
  static std::vector<std::uint32_t> rgba;  // the frame as the canvas takes it
  static std::vector<int> rects;            // x, y, width, height of each rectangle copied
  const std::size_t size = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
  if (rgba.size() != size) {
    rgba.assign(size, kOpaque);
    whole = true;
  }
  rects.clear();
  const auto copy = [&](const gfx::Rect& rect) {
    ToRgba(frame, rect, rgba.data());
    rects.insert(rects.end(), {rect.x, rect.y, rect.width, rect.height});
  };
  if (whole) {
    copy(gfx::Rect{0, 0, frame.width, frame.height});
  } else {
    for (const gfx::Rect& rect : frame.dirty) copy(rect);
  }
  PutRectsOnCanvas(rgba.data(), frame.width, frame.height, rects.data(), static_cast<int>(rects.size() / 4));
}

void ShowPageError(const std::string& line) { ShowErrorLine(line.c_str()); }

void TakeKeyboardFocus() { FocusCanvas(); }

bool PrefersReducedMotion() { return ReducedMotionWanted() != 0; }

void PublishStatus(const PageStatus& status) {
  SetStatusObject(status.bodies, status.moving ? 1 : 0, status.finished ? 1 : 0);
}

}  // namespace platform::web
