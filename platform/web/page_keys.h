// The page's one key, Space (Escape cannot close a browser tab), counted as the program's
// keyboard counts its keys.
#pragma once

#include <cstdint>

namespace platform::web {

// Starts listening to the page's key presses. Space no longer scrolls the page.
void ListenToKeys();

// Presses of Space since the previous call; resets the count. Auto-repeat adds none;
// leaving the page clears the count.
std::int32_t TakeSpaceHits();

}  // namespace platform::web
