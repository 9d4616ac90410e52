// Key hits from the page's keydown events (emscripten's html5 callbacks on the window).
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <array>
#include <cstring>
#include <limits>

#include "platform/core/keyboard.h"
#include "platform/web/keyboard.h"

namespace platform::web {
namespace {

std::array<std::int32_t, kLastKeyCode + 1> hits{};

// clang-format off
EM_JS(int, FocusIsOnAButton, (), {
  return document.activeElement && document.activeElement.tagName === 'BUTTON' ? 1 : 0;
});
// clang-format on

// The program's keys by their physical place on the keyboard, whatever the layout.
std::int32_t VirtualKeyCode(const EmscriptenKeyboardEvent& event) {
  if (std::strcmp(event.code, "Space") == 0) return kKeySpace;
  return 0;
}

EM_BOOL OnKeyDown(int /*type*/, const EmscriptenKeyboardEvent* event, void* /*data*/) {
  const std::int32_t key = VirtualKeyCode(*event);
  if (key == 0) return EM_FALSE;  // the browser's own keys keep working
  // Space presses a button that has the keyboard focus, as on any page.
  if (key == kKeySpace && FocusIsOnAButton() != 0) return EM_FALSE;
  if (!event->repeat && hits[key] < std::numeric_limits<std::int32_t>::max()) ++hits[key];
  return EM_TRUE;  // taken: Space does not scroll the page
}

EM_BOOL OnBlur(int /*type*/, const EmscriptenFocusEvent* /*event*/, void* /*data*/) {
  hits.fill(0);
  return EM_FALSE;
}

}  // namespace

void ListenToKeys() {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKeyDown);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnBlur);
}

std::int32_t KeyHit(std::int32_t key) {
  if (key < kFirstKeyCode || key > kLastKeyCode) return 0;
  const std::int32_t count = hits[key];
  hits[key] = 0;
  return count;
}

}  // namespace platform::web
