// The screensaver's display: a window of another program (the screensaver daemon's, its
// settings preview, the root window), watched as it changes size and when it goes, or
// one of its own, resizable or covering the screen, drawn into by the program's own
// display rules (display.h). On X11 (saver_window_x11.cpp) the saver draws into the
// foreign window itself; on Windows (saver_window_win.cpp) into a child window of ours
// inside it, and its full screen ends on the user's input.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/display/display.h"

namespace platform {

enum class SaverWindowKind {
  Foreign,     // a window another program made and owns; we only draw into it
  Own,         // our own resizable window (not on Windows)
  FullScreen,  // our own window covering the screen (on Windows: every monitor)
};

struct SaverWindowRequest {
  SaverWindowKind kind = SaverWindowKind::Own;
  std::string title;  // the caption of our own windows
  // Foreign: the X window id, 0 meaning the root window of the default screen; on
  // Windows the handle of the window to draw inside.
  std::uint64_t windowId = 0;
  // Own windows open at this size in the desktop's units; it is also the scene's size,
  // which the display fits into whatever size the window has.
  int width = 0, height = 0;
  // The CPU back-end even where graphics hardware could draw (SDL_RENDER_DRIVER in the
  // environment still decides when set). Windows only.
  bool drawWithProcessor = false;
};

// Opens the display on the window `request` asks for, after StartPlatform. A foreign
// window is watched for size changes, exposure and destruction (never for its mouse
// buttons, which its owner holds). nullptr, with the reason in `why`, when the window
// does not exist or cannot be drawn into.
std::unique_ptr<Display> OpenSaverDisplay(const SaverWindowRequest& request, std::string& why);

// True once the foreign window has been destroyed by its owner (also when that happened
// while OpenSaverDisplay was taking it over); drawing into it has stopped without an
// error message.
bool SaverWindowGone();

// True, with the reason in `why`, once the X server has refused a request on the foreign
// window while the window still exists (an error of an extension's request, such as
// OpenGL's): nothing more is drawn into it, and the saver must say so and fail.
bool SaverWindowFailed(std::string& why);

// True once the user's input asked a full-screen saver to end: a key, a mouse button, or
// the mouse moved beyond a few pixels from where it was (platform/core/saver_input.h).
// Windows only; elsewhere the saver's owner ends it and this stays false.
bool SaverInputEnded();

}  // namespace platform
