// The page's one key, Space (Escape cannot close a browser tab), counted as the program's
// keyboard counts its keys.
#pragma once

#include <cstdint>

namespace platform::web {

class SpaceKey {
 public:
  SpaceKey() = default;
  SpaceKey(const SpaceKey&) = delete;  // the browser calls back into it where it is
  SpaceKey& operator=(const SpaceKey&) = delete;

  // Starts listening to the page's key presses, for as long as the page lives (and this
  // with it). Space no longer scrolls the page.
  void Listen();

  // Presses of Space since the previous call; resets the count. Auto-repeat adds none;
  // leaving the page clears the count.
  std::int32_t TakeHits();

  // The browser's calls, for page_keys_web.cpp.
  void Pressed();
  void Left() { hits_ = 0; }

 private:
  std::int32_t hits_ = 0;
};

}  // namespace platform::web
