// The keyboard and the window's close request: key-hit counts by Windows virtual-key code.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

// Windows virtual-key codes the program asks for.
inline constexpr std::int32_t kKeySpace = 32;
inline constexpr std::int32_t kKeyEscape = 27;

// The first and last key code that has a down flag and a hit count.
inline constexpr std::int32_t kFirstKeyCode = 1;
inline constexpr std::int32_t kLastKeyCode = 255;

// What the loop thread has learnt about keys and close requests from its events.
// Codes outside 1-255 are ignored.
class KeyboardState {
 public:
  // A press counts one hit only if the key was not down already: auto-repeat adds none.
  void Press(std::int32_t key);
  // Clears the down flag, so that the next press counts again.
  void Release(std::int32_t key);
  // The application was activated or deactivated: every flag and count goes back to 0.
  void ClearKeys();
  // Hits since the previous call for this key; resets the count.
  std::int32_t TakeHits(std::int32_t key);

  // The close box, Alt+F4, the window manager's close or Ctrl+C in the terminal.
  void RequestClose() { closeRequested_ = true; }
  // Whether a close was requested since the previous call; clears the flag.
  bool TakeCloseRequest();

 private:
  static bool Valid(std::int32_t key) { return key >= kFirstKeyCode && key <= kLastKeyCode; }

  std::array<bool, kLastKeyCode + 1> down_{};
  std::array<std::int32_t, kLastKeyCode + 1> hits_{};
  bool closeRequested_ = false;
};

// Processes every window event taken in so far (the frame wait takes in all the window
// system has just before it returns), then returns the number of presses of `key` since
// the previous query for it and resets that count.
std::int32_t TakeKeyHits(std::int32_t key);

// Processes every window event taken in so far, as TakeKeyHits does, then tells whether the
// window was asked to close since the previous query. The window stays open.
bool CloseRequested();

}  // namespace platform
