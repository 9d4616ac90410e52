// Windows has no X display to ask.
#include "platform/display/x11_visuals.h"

namespace platform {

bool X11DisplayCanShowFrames(std::string& /*why*/) { return true; }

}  // namespace platform
