// SDL's late wake-up messages to windows already destroyed, which X answers with an
// error that would end the process: forgiven.
#pragma once

struct SDL_Window;

namespace platform {

// SDL's wait for events, woken by an event, wakes itself through a window of ours with a
// message sent on a second X connection. Taken by the X server after the window is gone
// (a loaded server takes its clients' requests in its own order), it is answered with an
// X error, read as SDL closes that connection, which would end the process with status 1.
// ForgiveLateWakeUps, called before SDL starts its video (its X11 driver puts back the
// error handler it found just before it closes its connections), has that error ignored
// for the windows SettleBeforeDestroying was called for before they were destroyed.
// Both do nothing where the window system is not X11.
void ForgiveLateWakeUps();
void SettleBeforeDestroying(SDL_Window* window);

}  // namespace platform
