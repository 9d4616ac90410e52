// Whether an X display can show the frames at all, asked before SDL's video starts on it.
#pragma once

#include <string>

namespace platform {

// False, with the reason in `why`, when the X display DISPLAY names answers and offers
// no TrueColor or DirectColor visual of 24 bits or more (an 8-bit server): nothing could
// show the frames there, and SDL3 3.2 crashes as its video starts on one. True when it
// offers one, and when there is no X display to ask (SDL then says what it finds).
bool X11DisplayCanShowFrames(std::string& why);

}  // namespace platform
