// The platform's start and stop on SDL (video on a real display, the loop's events, the
// timer resolution), and the id the desktop knows the program by.
#pragma once

#include <string>

namespace platform {

// Starts the platform's services on a real display, with the system timer at 1 ms
// resolution for the run. False, with the reason in `why`, when no display is
// reachable: a stand-in display without a screen (SDL's offscreen or dummy video)
// counts only when SDL_VIDEODRIVER names it.
bool StartPlatform(std::string& why);

// The id the desktop knows the program by (its desktop entry's name without ".desktop"):
// the window's Wayland app id and its X11 WM_CLASS, so the desktop shows the entry's
// name and icon for it. Set before the platform starts; SDL_VIDEO_WAYLAND_WMCLASS and
// SDL_VIDEO_X11_WMCLASS in the environment take precedence.
void SetAppId(const std::string& id);

// Stops the platform's services (the display has closed, the timers have stopped) and
// gives back the timer resolution.
void StopPlatform();

}  // namespace platform
