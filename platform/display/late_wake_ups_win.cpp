// SDL's wake-up on Windows is a thread message, never sent to a window: nothing to forgive.
#include "platform/display/late_wake_ups.h"

namespace platform {

void ForgiveLateWakeUps() {}
void SettleBeforeDestroying(SDL_Window* /*window*/) {}

}  // namespace platform
