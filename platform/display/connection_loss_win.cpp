// Windows keeps no connection to a display server that could go away.
#include "platform/display/connection_loss.h"

namespace platform {

void WatchDisplayConnections() {}
void WatchConnectionOf(SDL_Window* /*window*/) {}
void EndIfConnectionLost() {}

}  // namespace platform
