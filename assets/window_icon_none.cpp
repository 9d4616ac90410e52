// No window icon embedded: on Windows a window takes the executable's icon resource
// (WindowsResources.cmake puts it there), and a cross build cannot run the tool that
// draws the icon where it builds.
#include "assets/window_icon.h"

gfx::ImageRef LoadWindowIcon() { return nullptr; }
