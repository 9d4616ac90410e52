// The application icon the program's and the screensaver's own windows carry, for the
// window managers and task bars that read it from the window (X11's _NET_WM_ICON).
#pragma once

#include "gfx/image.h"

// The icon, decoded from the PNG drawn at build time and embedded in the program; an
// empty reference where windows take their icon from elsewhere (on Windows, the
// executable's resources), where the build could not draw it, or when the bytes cannot
// be decoded.
gfx::ImageRef LoadWindowIcon();
