// The display: the program's window together with the drawing back-end that fills it.
#pragma once

#include <string>

namespace platform {

// Opens the display: a window whose client area is width x height at screen (32, 32),
// captioned with the application title, movable and closable but not resizable,
// minimisable or maximisable, with the arrow cursor, and installs its drawing back-end
// (GPU on graphics hardware, else CPU; SDL_RENDER_DRIVER overrides). Both buffers are
// black and shown before it returns. False, with the reason in `why`, when the window
// cannot be made.
bool OpenDisplay(int width, int height, std::string& why);

// Closes the display: the back-end is released and the window disappears.
void CloseDisplay();

}  // namespace platform
