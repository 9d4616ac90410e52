// The page through the browser's DOM: the query, putImageData on the canvas, the status
// line, focus, and the status object scripts read.
#include <emscripten/emscripten.h>

#include "platform/web/page.h"

namespace platform::web {
namespace {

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

}  // namespace

std::string PageQuery() {
  const char* search = emscripten_run_script_string("String(window.location.search)");
  return search != nullptr ? search : "";
}

void ShowRgbaOnCanvas(const std::uint8_t* rgba, int width, int height) { PutRgbaOnCanvas(rgba, width, height); }

void ShowPageError(const std::string& line) { ShowErrorLine(line.c_str()); }

void TakeKeyboardFocus() { FocusCanvas(); }

void PublishStatus(const PageStatus& status) {
  SetStatusObject(status.bodies, status.moving ? 1 : 0, status.finished ? 1 : 0);
}

}  // namespace platform::web
