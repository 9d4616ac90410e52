// Space hits from the page's keydown events (emscripten's html5 callbacks on the window).
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstring>
#include <limits>

#include "platform/web/page_keys.h"

namespace platform::web {
namespace {

// clang-format off
EM_JS(int, FocusIsOnAButton, (), {
  return document.activeElement && document.activeElement.tagName === 'BUTTON' ? 1 : 0;
});
// clang-format on

// Space by its physical place on the keyboard, whatever the layout.
EM_BOOL OnKeyDown(int /*type*/, const EmscriptenKeyboardEvent* event, void* space) {
  if (std::strcmp(event->code, "Space") != 0) return EM_FALSE;  // the browser's own keys keep working
  // Space presses a button that has the keyboard focus, as on any page.
  if (FocusIsOnAButton() != 0) return EM_FALSE;
  if (!event->repeat) static_cast<SpaceKey*>(space)->Pressed();
  return EM_TRUE;  // taken: Space does not scroll the page
}

EM_BOOL OnBlur(int /*type*/, const EmscriptenFocusEvent* /*event*/, void* space) {
  static_cast<SpaceKey*>(space)->Left();
  return EM_FALSE;
}

}  // namespace

void SpaceKey::Listen() {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKeyDown);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnBlur);
}

void SpaceKey::Pressed() {
  if (hits_ < std::numeric_limits<std::int32_t>::max()) ++hits_;
}

std::int32_t SpaceKey::TakeHits() {
  const std::int32_t count = hits_;
  hits_ = 0;
  return count;
}

}  // namespace platform::web
