// The display: a window together with the drawing back-end that fills it, chosen,
// installed and kept at the window's pixel size by one set of rules for the program's
// window and the screensaver's (saver_window.h), and the loop's present step that puts
// each frame on it.
#pragma once

#include <string>

namespace platform {

// The text the program's window shows as its caption (and the screensaver's own windows);
// set before the display opens.
void SetAppTitle(const std::string& title);

// Opens the display on the program's window: client area width x height (also the
// scene's size) at screen (32, 32), captioned with the application title, movable and
// closable but not resizable, minimisable or maximisable, with the arrow cursor, and
// installs its drawing back-end (GPU on graphics hardware, else CPU; SDL_RENDER_DRIVER
// overrides). Both buffers are black and shown before it returns. False, with the reason
// in `why`, when the window cannot be made or drawn into.
bool OpenDisplay(int width, int height, std::string& why);

// The loop's end of a frame: the back-end finishes it (SDL's renderer shows it itself)
// and a frame drawn in memory goes to the window's presenter, never waiting for the
// display. Nothing while the window cannot be seen.
void EndFrame();

// Closes the display: the back-end and the presenter are released, then the window goes
// (a foreign one stays where it is). Nothing when none is open.
void CloseDisplay();

}  // namespace platform
