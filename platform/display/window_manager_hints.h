// What the program's window asks of the window manager that SDL has no call for.
#pragma once

struct SDL_Window;

namespace platform {

// Asks for a window that can be moved and closed but not minimised, maximised or
// resized (title bar, border and system menu only), and whose client area stays where
// the window was created however the manager frames it. Call while the window is
// hidden. Does nothing where the window system offers no such hints.
void ApplyWindowManagerHints(SDL_Window* window);

}  // namespace platform
