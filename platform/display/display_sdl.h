// Opening the display on SDL: the window (the program's, or one a screensaver asks for,
// saver_window.h), the back-end plan (SDL's renderer on graphics hardware, else the CPU
// back-end with the presenter the window offers), the first frames black.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/display/display.h"
#include "platform/display/window_sdl.h"

namespace platform {

// Opens the display on the program's window: client area width x height (also the
// scene's size) at screen (32, 32), captioned `title`, movable and
// closable but not resizable, minimisable or maximisable, with the arrow cursor, and
// installs its drawing back-end (GPU on graphics hardware, else CPU; SDL_RENDER_DRIVER
// overrides). Both buffers are black and shown before it returns. nullptr, with the
// reason in `why`, when the window cannot be made or drawn into.
std::unique_ptr<Display> OpenDisplay(const std::string& title, int width, int height, std::string& why);

// Makes a window, ready for OpenGL or not; nullptr, with the reason in `why`, when it
// cannot.
using WindowOpener = std::function<std::unique_ptr<SdlWindow>(bool forOpenGl, std::string& why)>;

// Opens the display on the window `open` makes, as OpenDisplay does, showing a scene of
// `scene` pixels fitted into the window's pixels. The window's events reach it (what it
// showed lost, the renderer's device lost) until it closes. One display is open at a time.
std::unique_ptr<Display> OpenDisplayOn(const WindowOpener& open, PixelSize scene, std::string& why);

}  // namespace platform
