// The screensaver's display: a window of another program (the screensaver daemon's, its
// settings preview, the root window) or one of its own, of any size, followed as it
// changes, with a drawing back-end the size of its drawing area.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class SaverWindowKind {
  Foreign,     // a window another program made and owns; we only draw into it
  Own,         // our own resizable window, titled with the application title
  FullScreen,  // our own window covering the screen
};

struct SaverWindowRequest {
  SaverWindowKind kind = SaverWindowKind::Own;
  // Foreign: the X window id; 0 means the root window of the default screen.
  std::uint64_t windowId = 0;
  std::string title;  // own windows' caption
};

// Opens the display after StartPlatform. A foreign window is watched for size changes,
// exposure and destruction (never for its mouse buttons, which its owner holds). False,
// with the reason in `why`, when the window does not exist or cannot be drawn into.
bool OpenSaverDisplay(const SaverWindowRequest& request, std::string& why);

// The drawing area's size now. When it differs from the back-end's, makes a new
// back-end of the new size and installs it in the drawing layer (which resets the
// drawing state and the view) and returns true: the caller sets its view and blend
// again. Also true on the first call after the display opens.
bool FollowDrawingAreaSize(int& width, int& height);

// True once the foreign window has been destroyed by its owner (also when that happened
// while OpenSaverDisplay was taking it over); drawing into it has stopped without an
// error message.
bool SaverWindowGone();

// Releases the back-end and lets go of the window (a foreign one stays where it is).
void CloseSaverDisplay();

}  // namespace platform
