// The program's window on SDL as the display sees it: made hidden, shown once its
// drawing back-end is in place, closed when the display lets go of it.
#pragma once

#include <memory>
#include <string>

#include "platform/display/display_window.h"

namespace platform {

// Makes the program's window, hidden: client area width x height in the desktop's units
// at screen (32, 32), as many pixels as the output's scale gives it (SDL's high-density
// window; on Windows per-monitor DPI awareness), captioned `title`, with the
// window-manager hints and the arrow cursor; movable and closable but not resizable,
// minimisable or maximisable. `forOpenGl` makes it ready for an OpenGL renderer.
// nullptr, with the reason in `why`, when SDL cannot make one.
std::unique_ptr<DisplayWindow> OpenProgramWindow(const std::string& title, int width, int height, bool forOpenGl,
                                                 std::string& why);

}  // namespace platform
