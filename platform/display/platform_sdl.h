// The platform's start and stop on SDL: video on a real display, the loop's events, the
// timer resolution.
#pragma once

#include <string>

namespace platform {

// Whose window the front end will draw in: one of its own, or one another program made
// (a screensaver daemon's; on Linux an X11 window).
enum class WindowOwner { Own, Foreign };

// Starts the platform's services on a real display, with the system timer at 1 ms
// resolution for the run. `appId` is the id the desktop knows the program by (its
// desktop entry's name without ".desktop"; "" for none): its windows' Wayland app id and
// X11 WM_CLASS, so the desktop shows the entry's name and icon for them;
// SDL_VIDEO_WAYLAND_WMCLASS and SDL_VIDEO_X11_WMCLASS in the environment take precedence.
// Where both X11 and Wayland can be reached, our own windows open on Wayland when SDL
// makes them natively there (SDL 2.30 on), else on X11; SDL_VIDEODRIVER decides when set.
// False, with the reason in `why`, when no display is reachable: a stand-in display
// without a screen (SDL's offscreen or dummy video) counts only when SDL_VIDEODRIVER
// names it.
bool StartPlatform(const std::string& appId, std::string& why, WindowOwner owner = WindowOwner::Own);

// Stops the platform's services (the display has closed, the timers have stopped) and
// gives back the timer resolution.
void StopPlatform();

}  // namespace platform
