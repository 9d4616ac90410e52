// What our windows ask of the window manager that SDL has no call for.
#pragma once

struct SDL_Window;

namespace platform {

// Asks for a window that can be moved and closed but not minimised, maximised or
// resized (title bar, border and system menu only), and whose client area stays where
// the window was created however the manager frames it, and whose class names the
// desktop's entry (NameWindowClass). Call while the window is hidden. Does nothing where
// the window system offers no such hints.
void ApplyWindowManagerHints(SDL_Window* window);

// Gives the window the class SDL was told (the desktop's id) as its instance name too, as
// SDL 2 does and SDL3 does not (it names the instance after the program's file), so a
// desktop matching either finds the entry. For every window of our own: the program's and
// the screensaver's. Does nothing where the window system has no such class.
void NameWindowClass(SDL_Window* window);

// Puts the client area's top-left corner at (x, y) of the screen again, once SDL has shown
// the window: SDL3 then moves the window by the frame it expects the manager to draw
// around it, which the client area's static gravity already leaves out. The manager takes
// the requests in order, so this one has the last word. Does nothing where the window
// system places the client area where it was made.
void PlaceClientArea(SDL_Window* window, int x, int y);

}  // namespace platform
