// Key hits on the web page, by Windows virtual-key code as the program asks for them
// (only Space has a code here: Escape cannot close a browser tab).
#pragma once

#include <cstdint>

namespace platform::web {

// Starts listening to the page's key presses. Space no longer scrolls the page.
void ListenToKeys();

// Presses of `key` since the previous call for it; resets the count. Auto-repeat adds
// none; leaving the page clears every count.
std::int32_t KeyHit(std::int32_t key);

}  // namespace platform::web
