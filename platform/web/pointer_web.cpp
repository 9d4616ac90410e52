// Canvas taps from the browser's pointerdown events, counted on the browser's side until
// the frame loop asks.
#include <emscripten/emscripten.h>

#include "platform/web/pointer.h"

namespace platform::web {
namespace {

// clang-format off
EM_JS(void, AddTapListener, (), {
  Module.lumoraTaps = 0;
  /* On the document, for whichever canvas element is the page's now. */
  document.addEventListener('pointerdown', function (event) {
    if (event.target.id === 'canvas' && event.isPrimary && event.button === 0) ++Module.lumoraTaps;
  });
});
EM_JS(int, TakeTaps, (), {
  const taps = Module.lumoraTaps | 0;
  Module.lumoraTaps = 0;
  return taps;
});
// clang-format on

}  // namespace

void ListenToTaps() { AddTapListener(); }

std::int32_t TakeTapHits() { return TakeTaps(); }

}  // namespace platform::web
