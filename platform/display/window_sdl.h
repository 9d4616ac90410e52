// The program's window on SDL as the display sees it: made hidden, shown once its
// drawing back-end is in place, closed. Only SDL parts of the platform include this.
#pragma once

#include <functional>
#include <string>

struct SDL_Window;

namespace platform {

// What the window tells the display, on the loop thread.
struct WindowListener {
  std::function<void()> exposed;      // part of the window must be shown again
  std::function<void()> deviceReset;  // the renderer lost its device and its textures
  std::function<void()> closing;      // the window is about to go: let go of what draws in it
};

// Makes the program's window, hidden: client area width x height in the desktop's units
// at screen (32, 32), as many pixels as the output's scale gives it (SDL's high-density
// window; on Windows per-monitor DPI awareness), captioned with the application title, with the window-manager hints and the arrow
// cursor. `forOpenGl` makes it ready for an OpenGL renderer. nullptr, with the reason
// in `why`, when the platform has not started, a window is open already or SDL cannot
// make one.
SDL_Window* OpenWindow(int width, int height, bool forOpenGl, std::string& why);

// The open window's drawable in pixels: its size in the desktop's units times the scale
// of the output it is on (the same where SDL has no scaling, as on X11). False while it
// is minimised, or no window is open.
bool WindowPixelSize(int& width, int& height);

// Shows the open window.
void ShowWindow();

// Tells the listener the window is closing, then destroys it; nothing when none is open.
void CloseWindow();

// Replaces what the open window tells; CloseWindow forgets it.
void SetWindowListener(WindowListener listener);

}  // namespace platform
