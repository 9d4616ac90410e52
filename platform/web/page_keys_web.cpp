// Space hits from the page's keydown events (emscripten's html5 callbacks on the window).
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstring>
#include <limits>

#include "platform/web/page_keys.h"

namespace platform::web {
namespace {

std::int32_t spaceHits = 0;  // the browser calls back with no object of ours to keep it in

// clang-format off
EM_JS(int, FocusIsOnAButton, (), {
  return document.activeElement && document.activeElement.tagName === 'BUTTON' ? 1 : 0;
});
// clang-format on

// Space by its physical place on the keyboard, whatever the layout.
EM_BOOL OnKeyDown(int /*type*/, const EmscriptenKeyboardEvent* event, void* /*data*/) {
  if (std::strcmp(event->code, "Space") != 0) return EM_FALSE;  // the browser's own keys keep working
  // Space presses a button that has the keyboard focus, as on any page.
  if (FocusIsOnAButton() != 0) return EM_FALSE;
  if (!event->repeat && spaceHits < std::numeric_limits<std::int32_t>::max()) ++spaceHits;
  return EM_TRUE;  // taken: Space does not scroll the page
}

EM_BOOL OnBlur(int /*type*/, const EmscriptenFocusEvent* /*event*/, void* /*data*/) {
  spaceHits = 0;
  return EM_FALSE;
}

}  // namespace

void ListenToKeys() {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKeyDown);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnBlur);
}

std::int32_t TakeSpaceHits() {
  const std::int32_t count = spaceHits;
  spaceHits = 0;
  return count;
}

}  // namespace platform::web
