// The program's window: platform start-up, the application title, and the display
// (the window with its drawing back-end).
#pragma once

#include <string>

namespace platform {

// Starts the platform's services on a real display, with the system timer at 1 ms
// resolution for the run. False, with the reason in `why`, when no display is
// reachable: a stand-in display without a screen (SDL's offscreen or dummy video)
// counts only when SDL_VIDEODRIVER names it.
bool StartPlatform(std::string& why);

// The text the window shows as its caption; set before the display opens.
void SetAppTitle(const std::string& title);

// Opens the display: a window whose client area is width x height at screen (32, 32),
// captioned with the application title, movable and closable but not resizable,
// minimisable or maximisable, with the arrow cursor, and installs its drawing back-end
// (GPU on graphics hardware, else CPU; SDL_RENDER_DRIVER overrides). Both buffers are
// black and shown before it returns. `depth` 0 is windowed, the only mode there is;
// `refreshRate` and `flags` change nothing for a windowed display presented without
// synchronisation. False, with the reason in `why`, when the window cannot be made.
bool OpenDisplay(int width, int height, int depth, int refreshRate, int flags, std::string& why);

// Closes the display: the back-end is released and the window disappears.
void CloseDisplay();

// Closes the display, stops the platform's services (the timers have stopped) and gives
// back the timer resolution.
void StopPlatform();

}  // namespace platform
