// The screensaver's display: a window of another program (the screensaver daemon's, its
// settings preview, the root window), watched as it changes size and when it goes, or
// one of its own, resizable or covering the screen, drawn into by the program's own
// display rules (display.h).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class SaverWindowKind {
  Foreign,     // a window another program made and owns; we only draw into it
  Own,         // our own resizable window
  FullScreen,  // our own window covering the screen
};

struct SaverWindowRequest {
  SaverWindowKind kind = SaverWindowKind::Own;
  // Foreign: the X window id; 0 means the root window of the default screen.
  std::uint64_t windowId = 0;
  // Own windows open at this size in the desktop's units; it is also the scene's size,
  // which the display fits into whatever size the window has.
  int width = 0, height = 0;
};

// Opens the display on the window `request` asks for, after StartPlatform; our own
// windows show the application title. A foreign window is watched for size changes,
// exposure and destruction (never for its mouse buttons, which its owner holds). False,
// with the reason in `why`, when the window does not exist or cannot be drawn into.
bool OpenSaverDisplay(const SaverWindowRequest& request, std::string& why);

// True once the foreign window has been destroyed by its owner (also when that happened
// while OpenSaverDisplay was taking it over); drawing into it has stopped without an
// error message.
bool SaverWindowGone();

}  // namespace platform
