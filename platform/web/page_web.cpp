// The page through the browser's DOM: the query, putImageData on the canvas, the status
// line, focus, and the status object scripts read.
#include <emscripten/emscripten.h>

#include <vector>

#include "platform/web/page.h"

namespace platform::web {
namespace {

constexpr std::uint8_t kOpaque = 255;

// The browser's side of each operation.
// clang-format off
EM_JS(void, PutRgbaOnCanvas, (const std::uint8_t* rgba, int width, int height), {
  const canvas = document.getElementById('canvas');
  const bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
  canvas.getContext('2d').putImageData(new ImageData(bytes, width, height), 0, 0);
});
EM_JS(void, ShowErrorLine, (const char* line), { lumoraPageError(UTF8ToString(line)); });
EM_JS(void, FocusCanvas, (), {
  window.focus();
  document.getElementById('canvas').focus({preventScroll: true});
});
EM_JS(void, SetStatusObject, (int bodies, int moving, int finished), {
  Module.lumora = {bodies: bodies, moving: moving !== 0, finished: finished !== 0};
});
// clang-format on

// The canvas wants RGBA bytes; the frame is 0x00RRGGBB words.
void ToRgba(const std::uint32_t* pixels, int width, int height, int pitch, std::vector<std::uint8_t>& rgba) {
  rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  std::uint8_t* out = rgba.data();
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
    for (int x = 0; x < width; ++x, out += 4) {
      out[0] = static_cast<std::uint8_t>(row[x] >> 16);
      out[1] = static_cast<std::uint8_t>(row[x] >> 8);
      out[2] = static_cast<std::uint8_t>(row[x]);
      out[3] = kOpaque;
    }
  }
}

}  // namespace

std::string PageQuery() {
  const char* search = emscripten_run_script_string("String(window.location.search)");
  return search != nullptr ? search : "";
}

void ShowFrameOnCanvas(const std::uint32_t* pixels, int width, int height, int pitch) {
  static std::vector<std::uint8_t> rgba;  // one frame's worth, kept between frames
  ToRgba(pixels, width, height, pitch, rgba);
  PutRgbaOnCanvas(rgba.data(), width, height);
}

void ShowPageError(const std::string& line) { ShowErrorLine(line.c_str()); }

void TakeKeyboardFocus() { FocusCanvas(); }

void PublishStatus(const PageStatus& status) {
  SetStatusObject(status.bodies, status.moving ? 1 : 0, status.finished ? 1 : 0);
}

}  // namespace platform::web
