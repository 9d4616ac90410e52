// The page through the browser's DOM: the query, the viewport, the canvas's size,
// putImageData on it and a fresh canvas in its place, the status line, focus, and the
// status object scripts read.
#include <emscripten/emscripten.h>

#include "platform/web/page.h"

namespace platform::web {
namespace {

// The browser's side of each operation.
// clang-format off
EM_JS(double, ViewportWidth, (), { return document.documentElement.clientWidth || window.innerWidth; });
// Falls back to the window's inner height when the root element reports 0.
EM_JS(double, ViewportHeight, (), { return document.documentElement.clientHeight || window.innerHeight; });
// CSS pixels to device pixels: at a ratio of 1.5, a viewport 800 wide spans 1200 device pixels. A
// missing ratio counts as 1.
EM_JS(double, PixelRatio, (), { return window.devicePixelRatio || 1; });
// Lengths are CSS pixels and change only the shown size, not the bitmap. The inline 'none'
// overrides a style sheet's transform, which would otherwise shift the canvas from left and top.
EM_JS(void, SetCanvasPlace, (double left, double top, double width, double height), {
  const style = document.getElementById('canvas').style;
  style.transform = 'none';
  style.left = left + 'px';
  style.top = top + 'px';
  style.width = width + 'px';
  style.height = height + 'px';
});
// Assigning a canvas's width or height clears its bitmap even when the value is the same, hence
// the comparisons.
EM_JS(void, SetBackingSize, (int width, int height), {
  const canvas = document.getElementById('canvas');
  if (canvas.width !== width) canvas.width = width;
  if (canvas.height !== height) canvas.height = height;
});
// A canvas keeps the kind of context it first gave out, so another kind needs a new element. The
// shallow clone keeps the attributes (id, size, inline style, label) but neither pixels nor
// context. Focus is read before the swap, because removing the old element loses it.
EM_JS(void, ReplaceCanvasElement, (), {
  const old = document.getElementById('canvas');
  const fresh = old.cloneNode(false);
  const focused = document.activeElement === old;
  old.replaceWith(fresh);
  if (focused) fresh.focus({preventScroll: true, focusVisible: false});
});
// `rects` holds x, y, width, height for each of `count` rectangles of the RGBA frame.
EM_JS(void, PutRectsOnCanvas, (const std::uint8_t* rgba, int width, int height, const int* rects, int count), {
  const canvas = document.getElementById('canvas');
  if (canvas.width !== width || canvas.height !== height) {
    // Resizing blanks the whole bitmap, so whatever the rectangles of this call leave out stays
    // black.
    canvas.width = width;
    canvas.height = height;
  }
  const context = canvas.getContext('2d', {alpha: false});
  const image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
  for (let i = 0, at = rects >> 2; i < count; ++i, at += 4) {
    // The image sits at 0, 0, so a rectangle has the same coordinates in frame and canvas. HEAP32
    // counts in 4-byte units: rectangles at address 4096 start at index 1024, the second at 1028.
    context.putImageData(image, 0, 0, HEAP32[at], HEAP32[at + 1], HEAP32[at + 2], HEAP32[at + 3]);
  }
});
// The page's own script must have defined lumoraPageError by the time this is called.
EM_JS(void, ShowErrorLine, (const char* line), { lumoraPageError(UTF8ToString(line)); });
EM_JS(void, ShowNoteLine, (const char* note), { lumoraPageNote(UTF8ToString(note)); });
EM_JS(void, SetCanvasLabel, (const char* label), {
  document.getElementById('canvas').setAttribute('aria-label', UTF8ToString(label));
});
// The window comes first: inside a frame, focusing the element alone may not bring the keyboard to
// this document.
EM_JS(void, FocusCanvas, (), {
  window.focus();
  document.getElementById('canvas').focus({preventScroll: true, focusVisible: false});
});
EM_JS(int, ReducedMotionWanted, (), {
  return window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches ? 1 : 0;
});
// Each call builds a new object, so one a script kept earlier stays as it was. The hook is
// optional and runs after Module.lumora is replaced.
EM_JS(void, SetStatusObject, (int bodies, int moving, int finished, double ticks, const char* draw, double drawn), {
  Module.lumora = {bodies: bodies, moving: moving !== 0, finished: finished !== 0, ticks: ticks,
                   draw: UTF8ToString(draw), framesDrawn: drawn};
  if (typeof lumoraStatusChanged === 'function') lumoraStatusChanged(Module.lumora);
});
// clang-format on

}  // namespace

std::string PageQuery() {
  // The returned text lies in a buffer that the next such call reuses, so it is copied into the
  // string at once. A query keeps its leading '?'.
  const char* search = emscripten_run_script_string("String(window.location.search)");
  return search != nullptr ? search : "";
}

PageViewport ViewportNow() { return PageViewport{ViewportWidth(), ViewportHeight(), PixelRatio()}; }

void PlaceCanvas(double left, double top, double width, double height) { SetCanvasPlace(left, top, width, height); }

void SetCanvasBackingSize(int width, int height) { SetBackingSize(width, height); }

void ReplaceCanvas() { ReplaceCanvasElement(); }

// `rgba` must hold width * height * 4 bytes, 1,228,800 for 640 x 480, with both sizes above 0.
void ShowRgbaOnCanvas(const std::uint8_t* rgba, int width, int height, const int* rects, int count) {
  PutRectsOnCanvas(rgba, width, height, rects, count);
}

void ShowPageError(const std::string& line) { ShowErrorLine(line.c_str()); }

void ShowPageNote(const std::string& note) { ShowNoteLine(note.c_str()); }

void LabelCanvas(const std::string& label) { SetCanvasLabel(label.c_str()); }

void TakeKeyboardFocus() { FocusCanvas(); }

bool PrefersReducedMotion() { return ReducedMotionWanted() != 0; }

// The counters cross to JavaScript as doubles, exact for whole numbers up to 2^53.
void PublishStatus(const PageStatus& status) {
  SetStatusObject(status.bodies, status.moving ? 1 : 0, status.finished ? 1 : 0, static_cast<double>(status.ticks),
                  status.draw, static_cast<double>(status.framesDrawn));
}

}  // namespace platform::web
